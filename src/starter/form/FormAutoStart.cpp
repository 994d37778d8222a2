/*
 * Draws the starter's window and passes its events to the stage machine, keeping no process data
 * of its own. After a tick, a refresh, a load or a new selection, ShowMachine copies the machine's
 * view into the controls. Signals from the lists are blocked during that copy, so it does not come
 * back as a new selection. Closing the window ends in closeEvent, where the machine unloads once.
 */
#include "starter/form/FormAutoStart.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace lokmar::starter {
namespace {

// The window's sizes are given in twips; the starter has no settings of its own, so it takes
// the common 15 twips to a pixel.
constexpr int kTwipsPerPixel = 15;
// At 15 twips to a pixel, 7440 x 1455 becomes 496 x 97 and 8415 x 5400 becomes 561 x 360.
constexpr QSize kCompactSize(7440 / kTwipsPerPixel, 1455 / kTwipsPerPixel);
constexpr QSize kListsSize(8415 / kTwipsPerPixel, 5400 / kTwipsPerPixel);

QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Clearing and filling a list can move its current row. Unblocked, List1 would then call
// List1_Click, which runs ShowMachine again in the middle of the copy.
void ShowLines(QListWidget* list, const std::vector<std::string>& lines) {
    const QSignalBlocker quiet(list);
    list->clear();
    for (const auto& line : lines)
        list->addItem(Latin1(line));
}

template <typename Widget> Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

FormAutoStart::FormAutoStart(StarterMachine::Ports ports, std::filesystem::path starterFolder,
                             QWidget* parent)
    : QWidget(parent), machine_(ports, std::move(starterFolder)) {
    setObjectName(QStringLiteral("FormAutoStart"));
    // The controls must exist before ApplyLayout and ShowMachine use them, and Form_Load must have
    // read Debug before the layout is chosen. The timer starts last, so no tick meets a half-built
    // window.
    BuildControls();
    machine_.Form_Load();
    ApplyLayout();
    ShowMachine();
    if (machine_.Timer2Enabled)
        Timer2->start();
}

void FormAutoStart::BuildControls() {
    setWindowTitle(QStringLiteral("Startup"));
    Label1 = Named(new QLabel(QStringLiteral("Starting Vorlane..."), this), "Label1");
    QFont big = Label1->font();
    big.setPointSize(14);
    big.setBold(true);
    Label1->setFont(big);
    Label1->setGeometry(12, 10, kListsSize.width() - 24, 70);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Created after Label1, the frame lies above it and covers the label's lower part from y = 48
    // whenever it is visible.
    Frame1 = Named(new QGroupBox(QStringLiteral("Process (OS: )"), this), "Frame1");
    Frame1->setGeometry(8, 48, kListsSize.width() - 16, kListsSize.height() - 56);
    const char* labels[] = {"Selected", "Running", "Monitoring"};
    const QRect labelPlaces[] = {{10, 22, 70, 20}, {10, 50, 120, 20}, {280, 50, 120, 20}};
    for (int i = 0; i < 3; ++i) {
        Label2[i] = new QLabel(QLatin1String(labels[i]), Frame1);
        Label2[i]->setObjectName(QStringLiteral("Label2(%1)").arg(i));
        Label2[i]->setGeometry(labelPlaces[i]);
    }
    Text1 = Named(new QLineEdit(Frame1), "Text1");
    Text1->setGeometry(80, 20, 370, 22);
    Text2 = Named(new QLineEdit(Frame1), "Text2");
    Text2->setGeometry(456, 20, 79, 22);
    List1 = Named(new QListWidget(Frame1), "List1");
    List1->setGeometry(10, 70, 262, 190);
    List2 = Named(new QListWidget(Frame1), "List2");
    List2->setGeometry(280, 70, 190, 190);
    List3 = Named(new QListWidget(Frame1), "List3");
    List3->setGeometry(474, 70, 61, 190);

    struct Button {
        QPushButton** control;
        const char* name;
        const char* caption;
    };
    const Button buttons[] = {{&Command2, "Command2", "Kill Process"},
                              {&Command1, "Command1", "List Process"},
                              {&Command3, "Command3", "Load"},
                              {&Command4, "Command4", "Close"}};
    int left = 10;
    for (const auto& button : buttons) {
        *button.control =
            Named(new QPushButton(QLatin1String(button.caption), Frame1), button.name);
        (*button.control)->setGeometry(left, 268, 124, 26);
        left += 131;
    }
    Command3->setToolTip(QStringLiteral("Load Monitoring Process from Restart.ini"));

    Timer2 = Named(new QTimer(this), "Timer2");
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, &FormAutoStart::Timer2_Timer);
    connect(Command1, &QPushButton::clicked, this, &FormAutoStart::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FormAutoStart::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &FormAutoStart::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &FormAutoStart::Command4_Click);
    connect(List1, &QListWidget::currentRowChanged, this, &FormAutoStart::List1_Click);
}

void FormAutoStart::ApplyLayout() {
    switch (machine_.view().Layout) {
    case StarterLayout::Compact:
        Frame1->setVisible(false);
        resize(kCompactSize);
        break;
    case StarterLayout::WithLists:
        Frame1->setVisible(true);
        resize(kListsSize);
        break;
    case StarterLayout::Design:
        resize(kListsSize);
        break;
    }
    // The stage text spans the window, whichever size it has now.
    Label1->resize(width() - 2 * Label1->x(), Label1->height());
}

void FormAutoStart::ShowMachine() {
    const StarterView& view = machine_.view();
    setWindowTitle(Latin1(view.Caption));
    Label1->setText(Latin1(view.Label1));
    Frame1->setTitle(Latin1(view.Frame1));
    ShowLines(List1, view.List1);
    ShowLines(List2, view.List2);
    ShowLines(List3, view.List3);
    {
        const QSignalBlocker quiet(List1);
        List1->setCurrentRow(view.List1Index);
    }
    Text1->setText(Latin1(view.Text1));
    Text2->setText(Latin1(view.Text2));
}

void FormAutoStart::Timer2_Timer() {
    // The result is held back until ShowMachine has run, so the controls carry this tick's state
    // before the window closes. The machine can ask for a close while Timer2Enabled is still true;
    // closeEvent then stops the timer.
    const bool unload = machine_.Timer2_Timer();
    if (!machine_.Timer2Enabled)
        Timer2->stop();
    ShowMachine();
    if (unload)
        close();
}

void FormAutoStart::Command1_Click() {
    machine_.RefreshProcessList();
    ShowMachine();
}

void FormAutoStart::Command2_Click() {
    // A kill does not change the view, so nothing is redrawn: the process stays listed until the
    // next refresh, from Command1 or from a tick in the kill phase.
    machine_.KillSelectedProcess();
}

void FormAutoStart::Command3_Click() {
    machine_.LoadMonitoringList();
    ShowMachine();
}

void FormAutoStart::Command4_Click() {
    close();
}

void FormAutoStart::List1_Click() {
    // SelectRunning ignores row -1, which means no current row, and ShowMachine then puts the
    // earlier selection back.
    machine_.SelectRunning(List1->currentRow());
    ShowMachine();
}

void FormAutoStart::closeEvent(QCloseEvent* event) {
    // Closed by the machine, the Close button or the window's own close box: the same unload.
    if (!unloaded_) {
        // Set first so that a second close event does nothing more: another Form_Unload would add
        // a stamp and, at Stage 3, start the main program twice.
        unloaded_ = true;
        Timer2->stop();
        machine_.Form_Unload();
    }
    event->accept();
}

} // namespace lokmar::starter
