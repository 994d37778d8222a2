/*
 * Computes a dialog's top left corner in twips by plain arithmetic on its input.
 */
#include "ui/dialogs/DialogPlacement.h"

namespace lokmar {
namespace {

PlacementTwips centredOnScreen(const PlacementInput& in) {
    return {(in.screenWidth - in.dialogWidth) / 2, (in.screenHeight - in.dialogHeight) / 2};
}

// The configured size is in pixels: 1024 at 15 twips per pixel gives 15360.
double appBoxWidth(const PlacementInput& in) {
    return static_cast<double>(in.appWidth) * in.twipsPerPixelX;
}

double appBoxHeight(const PlacementInput& in) {
    return static_cast<double>(in.appHeight) * in.twipsPerPixelY;
}

} // namespace

// With optLiteModeNoDB at 1, a dialog 6000 wide over an owner 4500 wide and a box of 15360 gets
// left = (15360 - 6000) / 2 = 4680.
PlacementTwips PlaceYesNo(const PlacementInput& in) {
    if (in.dialogWidth <= in.ownerWidth || in.optLiteModeNoDB != 1) {
        return centredOnScreen(in);
    }
    return {(appBoxWidth(in) - in.dialogWidth) / 2, (appBoxHeight(in) - in.dialogHeight) / 2};
}

PlacementTwips PlaceConfirmClose(const PlacementInput& in) {
    return {in.ownerLeft + (appBoxWidth(in) - in.dialogWidth) / 2,
            in.ownerTop + (appBoxHeight(in) - in.dialogHeight) / 2};
}

} // namespace lokmar
