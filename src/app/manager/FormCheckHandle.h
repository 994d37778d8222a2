#pragma once

#include "ui/forms/Form.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

namespace lokmar {

class ArchiveThread;

// The hidden worker form of the background work: Timer1 (1000 ms) discovers a new or lost handle
// and starts the full poll, Timer2 (500 ms) runs the setHandle job, Timer3 (60 s, manager
// identity with optAutoReportToDB = 1) archives old events and transactions, Timer4 (10 s)
// keeps house.
class FormCheckHandle : public Form {
    Q_OBJECT
public:
    FormCheckHandle();

    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();
    void Timer4_Timer();
    void Command1_Click();

    QCheckBox* Check1 = nullptr;     // "Check Handle connected": switches Timer1
    QPushButton* Command1 = nullptr; // "Close": hides the form, which keeps working
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer3 = nullptr; // archiving
    QTimer* Timer4 = nullptr; // housekeeping
    QLabel* Label1 = nullptr; // status of the setHandle job

    // Where Timer3's passes run.
    ArchiveThread* archive() { return archive_; }

protected:
    void Form_QueryUnload(bool& cancel) override;
    void Form_Unload() override;

private:
    void Form_Load();
    ArchiveThread* archive_ = nullptr;
};

} // namespace lokmar
