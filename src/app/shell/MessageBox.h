#pragma once

#include <QString>
#include <functional>

namespace lokmar {

// A message box with only an OK button and the program's default title. Tests put a recorder
// in place of the modal box.
void ShowMessageBox(const QString& text);
// The same with a title of its own.
void ShowMessageBox(const QString& text, const QString& title);
// A warning with only an OK button that does not wait: the program goes on while it stands on
// screen, and it closes itself (deleted) when the user presses OK. objectName lets the user's
// tools (and tests) find it; a notice of that name still open takes the new text instead of a
// second box. Tests' recorder receives the text like any other box.
void ShowNoticeBox(const QString& text, const QString& objectName);
// The title of the last box shown (the program's default title is empty here).
const QString& LastMessageBoxTitle();

using MessageBoxHandler = std::function<void(const QString& text)>;
// Replaces the box; an empty handler restores it. Returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

} // namespace lokmar
