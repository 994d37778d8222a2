#pragma once

#include "app/manager/FormDBControl.h"

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

namespace lokmar::test {

// Records the text of every OK box the form opens into messages and closes the box at once, so
// a test that clicks through the form is never held by a modal box.
inline void RecordMessages(FormDBControl& form, std::vector<std::string>& messages) {
    QObject::connect(&form, &FormDBControl::messageShown, [&messages](const QString& message) {
        messages.push_back(message.toStdString());
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
    });
}

} // namespace lokmar::test
