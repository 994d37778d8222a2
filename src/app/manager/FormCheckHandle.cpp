#include "app/manager/FormCheckHandle.h"

#include "app/manager/ArchiveThread.h"
#include "app/manager/HandleMirror.h"
#include "app/manager/WebBridge.h"
#include "app/widgets/ControlNames.h"
#include "core/AppSettings.h"
#include "ui/forms/FormState.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace lokmar {

FormCheckHandle::FormCheckHandle() : Form(FormStateIndex::FormCheckHandle) {
    setObjectName(QStringLiteral("FormCheckHandle"));
    Check1 = new QCheckBox(tr("Check Handle connected"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setChecked(true);
    Timer1 = MakeTimer(this, "Timer1", 1000);
    Timer2 = MakeTimer(this, "Timer2", 500);
    Timer3 = MakeTimer(this, "Timer3", 60000);
    Timer4 = MakeTimer(this, "Timer4", 10000);
    archive_ = new ArchiveThread(this);
    Label1 = new QLabel(QStringLiteral("Label1"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 36, 300, 20);
    Check1->setGeometry(8, 8, 220, 20);
    Command1 = new QPushButton(tr("Close"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(236, 6, 72, 24);
    connect(Command1, &QPushButton::clicked, this, &FormCheckHandle::Command1_Click);
    connect(Timer1, &QTimer::timeout, this, &FormCheckHandle::Timer1_Timer);
    connect(Timer4, &QTimer::timeout, this, &FormCheckHandle::Timer4_Timer);
    connect(Timer2, &QTimer::timeout, this, &FormCheckHandle::Timer2_Timer);
    connect(Timer3, &QTimer::timeout, this, &FormCheckHandle::Timer3_Timer);
    connect(Check1, &QCheckBox::toggled, Timer1, [this](bool ticked) {
        if (ticked)
            Timer1->start();
        else
            Timer1->stop();
    });
    Form_Load();
}

void FormCheckHandle::Form_Load() {
    FormState()(FormStateIndex::FormCheckHandle) = FormLoaded;
    if (Check1->isChecked())
        Timer1->start();
    Timer4->start();
    const AppSettings& settings = appSettings();
    if (settings.optAutoReportToDB == 1 && settings.optLiteModeNoDB != 1)
        Timer3->start();
}

// Handle discovery and the full poll.
void FormCheckHandle::Timer1_Timer() {
    if (!RunHandleDiscoveryTick(FormState().isClosing(FormStateIndex::FormCheckHandle)))
        Timer1->stop();
}

// The setHandle job; its timer is switched on when the broker accepts a request.
void FormCheckHandle::Timer2_Timer() {
    if (!RunSetHandleJobTick(FormState().isClosing(FormStateIndex::FormCheckHandle)))
        Timer2->stop();
}

// Backup and restore completion, connection status, browser, restart requests.
void FormCheckHandle::Timer4_Timer() {
    // A restart unloads this form after the tick: nothing of it is touched once it is asked.
    if (!RunHousekeepingTick(FormState().isClosing(FormStateIndex::FormCheckHandle)))
        Timer4->stop();
}

// Monthly archiving; the transactions are archived even when the events' pass failed.
void FormCheckHandle::Timer3_Timer() {
    archive_->runPasses(appSettings().optMaxRecordInEevnt);
}

void FormCheckHandle::Command1_Click() {
    hide();
}

void FormCheckHandle::Form_QueryUnload(bool& cancel) {
    (void)cancel;
    FormState()(FormStateIndex::FormCheckHandle) = FormClosing;
    Timer1->stop();
    // The setHandle timer ends with a closing tick of its own, which still answers a job that
    // has finished (state 6). The form is freed right after its unload, so that tick runs now:
    // stopping the timer instead would leave the web application without its answer until the
    // broker archives the row 180 s later.
    if (Timer2->isActive())
        Timer2_Timer();
}

void FormCheckHandle::Form_Unload() {
    Timer3->stop();
    FormState()(FormStateIndex::FormCheckHandle) = FormUnloaded;
}

} // namespace lokmar
