#pragma once

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace lokmar::test {

// Press and release of the left button on a picture button's caption, as the user clicks it.
inline void LeftClick(QWidget* pictureButton) {
    auto* caption = pictureButton->findChild<QLabel*>(QStringLiteral("labQVXCaption"));
    ASSERT_NE(caption, nullptr);
    const QPointF at(3, 3);
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, caption->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(caption, &event);
    }
}

} // namespace lokmar::test
