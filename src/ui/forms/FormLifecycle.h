#pragma once

class QWidget;

namespace lokmar {

// What every form shares: it joins the form collection when it loads, and its own query-unload
// and unload handlers run whenever it goes, whatever closed it (a button, Esc, the window
// manager, UnloadOtherForms). A form that owns an entry of FormState gets 0 at load and 2 once
// unloaded; setting 1 (closing) is the form's own decision in its query-unload handler.
class FormLifecycle {
public:
    FormLifecycle(QWidget& self, int formStateIndex);
    virtual ~FormLifecycle() = default;
    FormLifecycle(const FormLifecycle&) = delete;
    FormLifecycle& operator=(const FormLifecycle&) = delete;

    int formStateIndex() const { return formStateIndex_; }

protected:
    // Set cancel to keep the form loaded.
    virtual void Form_QueryUnload(bool& cancel) { (void)cancel; }
    virtual void Form_Unload() {}

    // Runs the handlers; true when the form goes.
    bool runUnload();

private:
    QWidget& self_;
    int formStateIndex_;
    bool unloaded_ = false;
};

} // namespace lokmar
