/*
 * Drives the program's recurring background work from three timers: handle discovery and polling
 * each second, a half-second job timer, and archiving each minute. The constructor creates and
 * connects the timers before Form_Load decides which of them start. The check box switches the
 * discovery timer on and off. Unloading goes in two steps, which share the form's entry in
 * FormState: the query marks it closing and stops the first two timers, the unload stops
 * archiving.
 */
#include "app/forms/FormCheckHandle.h"

#include "app/forms/HandleMirror.h"
#include "core/AppSettings.h"
#include "db/MonthlyArchive.h"
#include "ui/forms/FormState.h"

#include <QCheckBox>
#include <QTimer>

namespace lokmar {

FormCheckHandle::FormCheckHandle() : Form(FormStateIndex::FormCheckHandle) {
    setObjectName(QStringLiteral("FormCheckHandle"));
    Check1 = new QCheckBox(tr("Check Handle connected"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    // Ticked before toggled is connected, so this starts nothing; Form_Load reads the box and
    // starts Timer1.
    Check1->setChecked(true);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(500);
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(60000);
    connect(Timer1, &QTimer::timeout, this, &FormCheckHandle::Timer1_Timer);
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
    if (Check1->isChecked())
        Timer1->start();
    const AppSettings& settings = appSettings();
    // Archiving needs its option on and a database in use. This is decided once, at load, and the
    // first pass comes a full minute later.
    if (settings.optAutoReportToDB == 1 && settings.optLiteModeNoDB != 1)
        Timer3->start();
}

// Handle discovery and the full poll.
void FormCheckHandle::Timer1_Timer() {
    // A false result ends the ticks; in this form, Check1 must then be cleared and ticked again to
    // restart them.
    if (!RunHandleDiscoveryTick(FormState().isClosing(FormStateIndex::FormCheckHandle)))
        Timer1->stop();
}

// The setHandle job comes here; its timer is switched on by a request.
void FormCheckHandle::Timer2_Timer() {
    if (FormState().isClosing(FormStateIndex::FormCheckHandle))
        Timer2->stop();
}

// Monthly archiving; the transactions are archived even when the events' pass failed.
void FormCheckHandle::Timer3_Timer() {
    // Read on each tick, so a changed limit applies from the next pass, and both archives use the
    // same value.
    const int maxRecords = appSettings().optMaxRecordInEevnt;
    AutoReportToDB(maxRecords);
    AutoBackupTransactionToDB(maxRecords);
}

void FormCheckHandle::Form_QueryUnload(bool& cancel) {
    (void)cancel;
    // Marked before the timers stop, because the Timer1 and Timer2 handlers ask this state.
    FormState()(FormStateIndex::FormCheckHandle) = FormClosing;
    Timer1->stop();
    Timer2->stop();
}

void FormCheckHandle::Form_Unload() {
    Timer3->stop();
    FormState()(FormStateIndex::FormCheckHandle) = FormUnloaded;
}

} // namespace lokmar
