#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace lokmar::test {

// Sends a mouse action straight to a widget, as the window system would deliver it there.
inline void sendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint at,
                      Qt::MouseButtons held = Qt::NoButton) {
    const QPointF local(at);
    QMouseEvent event(type, local, target->mapToGlobal(local), button,
                      type == QEvent::MouseButtonRelease ? held : (held | button), Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A double-click as the window system delivers it: press, release, double-click, release.
inline void sendDoubleClick(QWidget* target, QPoint at) {
    sendMouse(target, QEvent::MouseButtonPress, Qt::LeftButton, at);
    sendMouse(target, QEvent::MouseButtonRelease, Qt::LeftButton, at);
    sendMouse(target, QEvent::MouseButtonDblClick, Qt::LeftButton, at);
    sendMouse(target, QEvent::MouseButtonRelease, Qt::LeftButton, at);
}

inline void sendMove(QWidget* target, QPoint at, Qt::MouseButtons held) {
    const QPointF local(at);
    QMouseEvent event(QEvent::MouseMove, local, target->mapToGlobal(local), Qt::NoButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Resets the toolkit's shared settings to those of a fresh installation, with the pictures drawn
// by the build.
void resetToolkitSettings();

} // namespace lokmar::test
