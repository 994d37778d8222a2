/*
 * Makes plain push buttons and reaches their captions through QWidget; a null pointer or another
 * kind of widget is left unchanged on writing and gives an empty caption on reading.
 */
#include "app/forms/PictureButtonFactory.h"

#include <QPushButton>

namespace lokmar {

QWidget* MakePictureButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

void SetButtonCaption(QWidget* button, const QString& caption) {
    if (auto* push = qobject_cast<QPushButton*>(button))
        push->setText(caption);
}

QString ButtonCaption(const QWidget* button) {
    if (auto* push = qobject_cast<const QPushButton*>(button))
        return push->text();
    return {};
}

} // namespace lokmar
