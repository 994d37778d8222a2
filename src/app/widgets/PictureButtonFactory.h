#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace lokmar {

// Creates one of the forms' picture buttons with its object name, caption and face style.
// The forms reach the buttons' Enabled and Caption through QWidget, so the kind of button
// lives only here.
QWidget* MakePictureButton(QWidget* parent, const QString& name, const QString& caption,
                           short faceStyle = 0);
void SetButtonCaption(QWidget* button, const QString& caption);
QString ButtonCaption(const QWidget* button);

// The button's action, run as the host forms run it: on Enter (KeyPress 13) and on the release
// of the left mouse button (MouseUp 1).
void OnPictureButtonAction(QWidget* button, std::function<void()> action);

} // namespace lokmar
