/*
 * Returns the configured size untouched when it fits in both directions, an exact fit included. If
 * either direction is too large, both take the screen's size, so a window can also grow in the
 * direction that did fit.
 */
#include "app/startup/ScreenFit.h"

#include <algorithm>
#include <cmath>

namespace lokmar {

ScreenFit FitWindowToScreen(const WindowSize& configured, int screenWidthTwips,
                            int screenHeightTwips, int twipsPerPixelX, int twipsPerPixelY) {
    ScreenFit fit;
    fit.size = configured;
    if (screenHeightTwips >= configured.appHeightTwips &&
        screenWidthTwips >= configured.appWidthTwips)
        return fit;
    fit.reduced = true;
    fit.message = "Unable to apply the application resolution setting:" +
                  std::to_string(configured.appWidth) + "x" + std::to_string(configured.appHeight) +
                  ".\r\nScreen resolution is used.";
    fit.size.appWidthTwips = screenWidthTwips;
    fit.size.appHeightTwips = screenHeightTwips;
    // Pixels are derived from the twips just set: 15360 twips at 15 per pixel give 1024. The lower
    // bound of 1 keeps a factor of zero from dividing by zero.
    fit.size.appWidth = static_cast<int>(
        std::nearbyint(static_cast<double>(screenWidthTwips) / std::max(twipsPerPixelX, 1)));
    fit.size.appHeight = static_cast<int>(
        std::nearbyint(static_cast<double>(screenHeightTwips) / std::max(twipsPerPixelY, 1)));
    return fit;
}

} // namespace lokmar
