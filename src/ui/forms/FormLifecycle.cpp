/*
 * Enters a form in the collection when it is constructed and takes it out when it closes, keeping
 * its FormState entry in step.
 */
#include "ui/forms/FormLifecycle.h"

#include "ui/forms/FormState.h"
#include "ui/forms/Forms.h"

namespace lokmar {

FormLifecycle::FormLifecycle(QWidget& self, int formStateIndex)
    : self_(self), formStateIndex_(formStateIndex) {
    if (formStateIndex_ >= 0) {
        FormState()(formStateIndex_) = FormLoaded;
    }
    self_.setAttribute(Qt::WA_DeleteOnClose);
    Forms::collection().added(&self_);
}

bool FormLifecycle::runUnload() {
    // Closing again after a completed unload succeeds without running the handlers twice.
    if (unloaded_) {
        return true;
    }
    bool cancel = false;
    Form_QueryUnload(cancel);
    if (cancel) {
        return false;
    }
    // Set before Form_Unload, so a close triggered inside that handler returns at the check above.
    unloaded_ = true;
    Form_Unload();
    if (formStateIndex_ >= 0) {
        FormState()(formStateIndex_) = FormUnloaded;
    }
    Forms::collection().removed(&self_);
    return true;
}

} // namespace lokmar
