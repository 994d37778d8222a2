#pragma once

// Every image file the program loads from its folder, by path relative to the program folder.
// Shared by the program and by the generator that draws the files at build time, so the two can
// never disagree on a name or a size. All images are PNG files with an alpha channel.

#include <array>
#include <string_view>

namespace lokmar::images {

struct Size {
    int width;
    int height;
};

// Face states of the picture button and the suffix of their file names.
inline constexpr int FaceNormal = 0;
inline constexpr int FaceDisabled = 1;
inline constexpr int FaceFocused = 2;
inline constexpr int FacePressed = 4;
inline constexpr std::array<int, 4> FaceStates{FaceNormal, FaceDisabled, FaceFocused, FacePressed};

constexpr std::string_view faceSuffix(int faceState) {
    switch (faceState) {
    case FaceDisabled:
        return "d";
    case FaceFocused:
        return "mc";
    case FacePressed:
        return "mds";
    default:
        return "n";
    }
}

// What a face style draws; the generator keys its drawings on it.
enum class FaceKind { Text, Close, Minimise, Refresh, Square, Warning, List, More };

struct FaceStyle {
    std::string_view folder;   // below ButtonFaceFolder
    std::string_view baseName; // the state suffix and ".png" follow it
    Size nominal;              // the size the name gives; also the fallback face's size
    FaceKind kind;
    bool singleImage; // one image for every state (no suffix)
};

inline constexpr std::string_view ButtonFaceFolder = "Images/Sys/ButtonFace";
inline constexpr std::array<FaceStyle, 10> FaceStyles{{
    {"S0", "Button73x21", {73, 21}, FaceKind::Text, false},
    {"S1", "Button97x21", {97, 21}, FaceKind::Text, false},
    {"S2", "Button20x20", {20, 20}, FaceKind::Square, false},
    {"S3", "BuClose20x21", {20, 21}, FaceKind::Close, false},
    {"S4", "BuMini20x21", {20, 21}, FaceKind::Minimise, false},
    {"S5", "BuRefresh20x21", {20, 21}, FaceKind::Refresh, false},
    {"S6", "Button60x21", {60, 21}, FaceKind::Text, false},
    {"S7", "ButtonWarning", {34, 31}, FaceKind::Warning, true},
    {"S8", "ListButton20x20", {20, 20}, FaceKind::List, false},
    {"S9", "MoreButton20x20", {20, 20}, FaceKind::More, false},
}};

// The hand pointer shown over an enabled button's caption; the hot spot is the fingertip.
inline constexpr std::string_view HandCursor = "Images/Sys/ButtonFace/HandPoint.png";
inline constexpr Size HandCursorSize{32, 32};
inline constexpr int HandCursorHotX = 9;
inline constexpr int HandCursorHotY = 2;

// Close image of the title bar in its three states.
inline constexpr std::string_view TitleBarFolder = "Images/Sys/TitleBar";
inline constexpr std::string_view TitleBarCloseBase = "BuClose20x21";
inline constexpr Size TitleBarCloseSize{20, 21};
inline constexpr std::array<int, 3> TitleBarCloseStates{FaceNormal, FaceDisabled, FacePressed};

// The warning sign of the confirmation dialogs.
inline constexpr std::string_view DialogWarning = "Images/Sys/Dialog/Warning34x31.png";
inline constexpr Size DialogWarningSize{34, 31};

// The program's window icon and the six status pictures of the notification-area icon:
// 0 a frame was written, 1 the link was lost (no signal), 2 idle, 3 searching for a handle,
// 4 a full read is complete (signal), 5 data was received.
inline constexpr std::string_view AppIcon = "Images/Sys/Icons/Application.png";
inline constexpr Size AppIconSize{64, 64};
inline constexpr std::array<std::string_view, 6> TrayIcons{
    "Images/Sys/Icons/Tray0.png", "Images/Sys/Icons/Tray1.png", "Images/Sys/Icons/Tray2.png",
    "Images/Sys/Icons/Tray3.png", "Images/Sys/Icons/Tray4.png", "Images/Sys/Icons/Tray5.png"};
inline constexpr Size TrayIconSize{32, 32};

// The indicator pictures of the handle configuration panel.
inline constexpr std::string_view EyeHidden = "Images/Sys/Indicator/EyeHidden25x25.png";
inline constexpr std::string_view EyeShown = "Images/Sys/Indicator/EyeShown25x25.png";
inline constexpr Size EyeSize{25, 25};
inline constexpr std::string_view Tick = "Images/Sys/Indicator/Tick17x17.png";
inline constexpr std::string_view Cross = "Images/Sys/Indicator/Cross17x17.png";
inline constexpr Size MarkSize{17, 17};

} // namespace lokmar::images
