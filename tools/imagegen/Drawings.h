#pragma once

#include "ui/toolkit/ImageCatalog.h"

#include <QImage>

// Each function draws one picture of the catalogue on a transparent image of the given size.
namespace drawings {

QImage face(lokmar::images::FaceKind kind, lokmar::images::Size size, int faceState);
QImage warningSign(lokmar::images::Size size);
QImage handCursor(lokmar::images::Size size);
QImage applicationIcon(lokmar::images::Size size);
QImage trayIcon(int index, lokmar::images::Size size);
QImage eye(bool shown, lokmar::images::Size size);
QImage tick(lokmar::images::Size size);
QImage cross(lokmar::images::Size size);

} // namespace drawings
