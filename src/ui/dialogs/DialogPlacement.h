#pragma once

namespace lokmar {

// Where a confirmation dialog goes, in twips. Kept apart from the widgets so the rules read as
// they are and can be checked with plain numbers.
struct PlacementInput {
    double dialogWidth = 0; // twips
    double dialogHeight = 0;
    double screenWidth = 0;
    double screenHeight = 0;
    int ownerLeft = 0;
    int ownerTop = 0;
    int ownerWidth = 0;
    int appWidth = 1024; // pixels
    int appHeight = 680;
    int twipsPerPixelX = 15;
    int twipsPerPixelY = 15;
    int optLiteModeNoDB = 1;
};

struct PlacementTwips {
    double left = 0;
    double top = 0;
};

// Yes/No: centred on the screen unless it is wider than the owner in the utility identity, where
// it is centred in a box of the main window's configured size at the screen's origin.
PlacementTwips PlaceYesNo(const PlacementInput& in);

// One button: centred over a box of the main window's configured size at the owner's corner.
PlacementTwips PlaceConfirmClose(const PlacementInput& in);

} // namespace lokmar
