#include "app/forms/FormCheckHandle.h"

#include "app/forms/HandleMirror.h"
#include "ui/forms/FormState.h"

#include <QCheckBox>
#include <QTimer>

namespace lokmar {

FormCheckHandle::FormCheckHandle() : Form(FormStateIndex::FormCheckHandle) {
    setObjectName(QStringLiteral("FormCheckHandle"));
    Check1 = new QCheckBox(tr("Check Handle connected"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setChecked(true);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &FormCheckHandle::Timer1_Timer);
    connect(Timer2, &QTimer::timeout, this, &FormCheckHandle::Timer2_Timer);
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
}

// Handle discovery and the full poll.
void FormCheckHandle::Timer1_Timer() {
    if (!RunHandleDiscoveryTick(FormState().isClosing(FormStateIndex::FormCheckHandle)))
        Timer1->stop();
}

// The setHandle job comes here; its timer is switched on by a request.
void FormCheckHandle::Timer2_Timer() {
    if (FormState().isClosing(FormStateIndex::FormCheckHandle))
        Timer2->stop();
}

void FormCheckHandle::Form_QueryUnload(bool& cancel) {
    (void)cancel;
    FormState()(FormStateIndex::FormCheckHandle) = FormClosing;
    Timer1->stop();
    Timer2->stop();
}

void FormCheckHandle::Form_Unload() {
    FormState()(FormStateIndex::FormCheckHandle) = FormUnloaded;
}

} // namespace lokmar
