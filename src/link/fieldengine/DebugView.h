#pragma once

namespace lokmar {

// The main window's body: the configuration panel frmUtilityUI and the debug frame frmDEBUG.
struct BodyViews {
    bool debugFrame = false;
    bool utilityPanel = true;

    bool operator==(const BodyViews&) const = default;
};

// What one view button asks of the main window besides the new visibilities.
struct ViewStep {
    BodyViews views;
    bool resetWindowSize = false;  // height appHeightTwips, width appWidthTwips
    bool placeDebugFrame = false;  // frmDEBUG at Left 0, Top 2040
    bool widenTrafficList = false; // List1 as wide as the window
};

ViewStep cmdServiceView_Click(BodyViews views);
ViewStep cmdUtilityView_Click(BodyViews views);
// Index 1 "Debug view", index 0 "Service view"; any other index changes nothing. Hiding the debug
// frame while the panel is hidden brings the panel back, so the window never ends up showing
// neither area with no button left to show one.
ViewStep Command4_Click(BodyViews views, int index);

} // namespace lokmar
