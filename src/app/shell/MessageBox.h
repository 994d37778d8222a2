#pragma once

#include <QString>
#include <functional>

namespace lokmar {

// A message box with only an OK button and the program's default title. Tests put a recorder
// in place of the modal box.
void ShowMessageBox(const QString& text);

using MessageBoxHandler = std::function<void(const QString& text)>;
// Replaces the box; an empty handler restores it. Returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

} // namespace lokmar
