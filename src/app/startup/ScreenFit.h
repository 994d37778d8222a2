#pragma once

#include <string>

namespace lokmar {

struct WindowSize {
    int appWidth = 0; // pixels
    int appHeight = 0;
    int appWidthTwips = 0;
    int appHeightTwips = 0;
};

struct ScreenFit {
    bool reduced = false;
    std::string message; // what the user is told when the window had to shrink
    WindowSize size;
};

// Shrinks the configured window to a smaller screen (sizes in twips; the twips-per-pixel
// factors are the settings'). The new size lives in memory only.
ScreenFit FitWindowToScreen(const WindowSize& configured, int screenWidthTwips,
                            int screenHeightTwips, int twipsPerPixelX, int twipsPerPixelY);

} // namespace lokmar
