/*
 * Holds one settings object for the toolkit and derives image paths and twip conversions from it.
 */
#include "ui/toolkit/ToolkitSettings.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cmath>

namespace lokmar {
namespace {

// A factor below 1 would divide by zero; the shell's loader never hands one over, but be safe.
double factor(int value) {
    return std::max(1, value);
}

} // namespace

ToolkitSettings& UiSettings() {
    // Built on the first call and shared from then on; callers get a reference, so what they write
    // changes later paths and conversions.
    static ToolkitSettings settings;
    return settings;
}

QString ProgramFolder() {
    const QString& folder = UiSettings().programFolder;
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

QString ImagePath(const QString& relative) {
    return QDir(ProgramFolder()).filePath(relative);
}

int PixelsToTwipsX(double pixels) {
    return static_cast<int>(std::lround(pixels * factor(UiSettings().Screen_TwipsPerPixelX)));
}

int PixelsToTwipsY(double pixels) {
    return static_cast<int>(std::lround(pixels * factor(UiSettings().Screen_TwipsPerPixelY)));
}

double TwipsToPixelsX(double twips) {
    // The fraction is kept for the caller to round: 35 twips at 15 a pixel are 2.33 pixels.
    return twips / factor(UiSettings().Screen_TwipsPerPixelX);
}

double TwipsToPixelsY(double twips) {
    return twips / factor(UiSettings().Screen_TwipsPerPixelY);
}

} // namespace lokmar
