#pragma once

#include <QPixmap>

namespace lokmar {

// The small pictures of the configuration panel; the first four are the templates that the eye
// images and the field indicators copy.
enum class PanelPictureKind { EyeStruck = 0, EyeOpen = 1, Tick = 2, Cross = 3, Warning = 4 };

QPixmap PanelPicture(PanelPictureKind kind);

} // namespace lokmar
