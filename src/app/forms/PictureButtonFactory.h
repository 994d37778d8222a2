#pragma once

#include <QString>
#include <QWidget>

namespace lokmar {

// Creates one of the window's action buttons with its object name and caption. The forms reach
// the buttons' Enabled and Caption through QWidget, so the kind of button lives only here.
QWidget* MakePictureButton(QWidget* parent, const QString& name, const QString& caption);
void SetButtonCaption(QWidget* button, const QString& caption);
QString ButtonCaption(const QWidget* button);

} // namespace lokmar
