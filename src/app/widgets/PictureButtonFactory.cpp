/*
 * Hides the concrete button class behind QWidget: the factory creates a UCtrlQVXButton, and the
 * other functions cast back to it. With a null pointer or another kind of widget, setting does
 * nothing and reading gives an empty string.
 */
#include "app/widgets/PictureButtonFactory.h"

#include "ui/toolkit/UCtrlQVXButton.h"

namespace lokmar {

QWidget* MakePictureButton(QWidget* parent, const QString& name, const QString& caption,
                           short faceStyle) {
    auto* button = new UCtrlQVXButton(parent);
    button->setObjectName(name);
    button->SetButtonStyleSet(faceStyle);
    button->SetCaption(caption);
    return button;
}

void SetButtonCaption(QWidget* button, const QString& caption) {
    if (auto* picture = qobject_cast<UCtrlQVXButton*>(button))
        picture->SetCaption(caption);
}

QString ButtonCaption(const QWidget* button) {
    if (auto* picture = qobject_cast<const UCtrlQVXButton*>(button))
        return picture->Caption();
    return {};
}

void OnPictureButtonAction(QWidget* button, std::function<void()> action) {
    auto* picture = qobject_cast<UCtrlQVXButton*>(button);
    if (!picture)
        return;
    // Each lambda holds its own copy of the action, and the button as context object ends the
    // connection when it is destroyed. A second call for the same button adds an action and does
    // not replace the first.
    QObject::connect(picture, &UCtrlQVXButton::KeyPress, picture, [action](short& keyAscii) {
        if (keyAscii == 13)
            action();
    });
    QObject::connect(picture, &UCtrlQVXButton::MouseUp, picture,
                     [action](short& button, short&, float&, float&) {
                         // Here button is the mouse button number from the signal, hiding the
                         // widget pointer of the same name.
                         if (button == 1)
                             action();
                     });
}

} // namespace lokmar
