#pragma once

#include "ui/forms/FormLifecycle.h"

#include <QDialog>
#include <QWidget>

namespace lokmar {

// Base of the program's windows (modeless, possibly hidden).
class Form : public QWidget, public FormLifecycle {
    Q_OBJECT
public:
    explicit Form(int formStateIndex = -1, QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;
};

// Base of the program's modal dialogs. Every way out (a button that unloads it, Esc, the window
// manager's close) passes through the same unload handlers and ends the modal loop.
class DialogForm : public QDialog, public FormLifecycle {
    Q_OBJECT
public:
    explicit DialogForm(int formStateIndex = -1, QWidget* owner = nullptr);

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace lokmar
