#include "ui/forms/Form.h"

#include <QCloseEvent>

namespace lokmar {

Form::Form(int formStateIndex, QWidget* parent)
    : QWidget(parent), FormLifecycle(*this, formStateIndex) {}

void Form::closeEvent(QCloseEvent* event) {
    if (runUnload()) {
        event->accept();
    } else {
        event->ignore();
    }
}

DialogForm::DialogForm(int formStateIndex, QWidget* owner)
    : QDialog(owner), FormLifecycle(*this, formStateIndex) {}

void DialogForm::done(int result) {
    // Esc and accept/reject end up here; route them through the close so the handlers run.
    setResult(result);
    close();
}

void DialogForm::closeEvent(QCloseEvent* event) {
    if (runUnload()) {
        event->accept(); // hiding the dialog ends its modal loop
    } else {
        event->ignore();
    }
}

} // namespace lokmar
