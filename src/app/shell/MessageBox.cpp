#include "app/shell/MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace lokmar {

namespace {
MessageBoxHandler& handler() {
    static MessageBoxHandler current;
    return current;
}
} // namespace

void ShowMessageBox(const QString& text) {
    if (handler()) {
        handler()(text);
        return;
    }
    QString shown = text;
    QMessageBox::information(nullptr, QCoreApplication::applicationName(),
                             shown.replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler replacement) {
    return std::exchange(handler(), std::move(replacement));
}

} // namespace lokmar
