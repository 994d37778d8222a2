#pragma once

#include <QCursor>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace lokmar {

// Loads a picture the program draws from a file. A missing or unreadable file is logged and gives
// a plain stand-in of the nominal size, so a control never collapses to nothing.
QPixmap LoadPicture(const QString& path, QSize nominal, int faceState);

// The stand-in used above: a flat rounded plate, toned by face state.
QPixmap FallbackPicture(QSize nominal, int faceState);

// True when path cannot be read as an image (what LoadPicture replaced).
bool PictureMissing(const QString& path);

// The hand pointer of the cursor file, or the system's hand when the file cannot be read.
QCursor LoadHandCursor(const QString& path);

} // namespace lokmar
