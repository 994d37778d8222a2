/*
 * Sends one problem text to a widening set of outputs, each function building on the narrower one:
 * standard error, then the error log, then a message box.
 */
#include "app/shell/ProblemReport.h"

#include "app/shell/MessageBox.h"
#include "core/ErrorTrap.h"

#include <QString>

#include <iostream>

namespace lokmar {

void LogProblem(std::string_view module, std::string_view tag, const std::string& text) {
    TrapError(module, tag, text);
    TellOnStandardError(text);
}

void TellOnStandardError(const std::string& text) {
    std::cerr << "LokmarUtilities: " << text << std::endl;
}

void ReportProblem(std::string_view module, std::string_view tag, const std::string& text) {
    LogProblem(module, tag, text);
    // The box can wait for the user, so it comes after both written records.
    ShowMessageBox(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
}

} // namespace lokmar
