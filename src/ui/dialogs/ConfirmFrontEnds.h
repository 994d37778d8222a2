#pragma once

#include "ui/dialogs/DialogSign.h"

#include <QString>

class QWidget;

namespace lokmar {

// Ask in the Yes/No dialog and return once it has closed; the caller then compares
// DialogArgs().DialogAnswer with "YES". The owner is the main window: the loaded
// FormCommunication unless another is given.
void ShowYesNo(const QString& title, const QString& message, QWidget* owner = nullptr);

// Report in the one-button dialog; its answer is "CLOSE". A failure keeps the warning sign, a
// success shows the information sign.
void ShowConfirmOK(const QString& title, const QString& message, QWidget* owner = nullptr,
                   DialogSign sign = DialogSign::Warning);

} // namespace lokmar
