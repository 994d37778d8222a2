#include "app/shell/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace lokmar {

namespace {
MessageBoxHandler& handler() {
    static MessageBoxHandler current;
    return current;
}
QString& lastTitle() {
    static QString title;
    return title;
}

} // namespace

void ShowMessageBox(const QString& text) {
    ShowMessageBox(text, QString());
}

void ShowMessageBox(const QString& text, const QString& title) {
    lastTitle() = title;
    if (handler()) {
        handler()(text);
        return;
    }
    QString shown = text;
    QMessageBox::information(nullptr, title.isEmpty() ? QCoreApplication::applicationName() : title,
                             shown.replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

void ShowNoticeBox(const QString& text, const QString& objectName) {
    lastTitle() = QString();
    if (handler()) {
        handler()(text);
        return;
    }
    const QString shown = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // A notice still on screen says the news instead of a second box stacking on it (each tray
    // "Open" without a browser would add one).
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* open = qobject_cast<QMessageBox*>(widget);
        if (open && open->objectName() == objectName && open->isVisible()) {
            open->setText(shown);
            open->raise();
            return;
        }
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), shown,
                                QMessageBox::Ok);
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    // The program's own windows open after it: the notice must not end up beneath them.
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->show();
    box->raise();
}

const QString& LastMessageBoxTitle() {
    return lastTitle();
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler replacement) {
    return std::exchange(handler(), std::move(replacement));
}

} // namespace lokmar
