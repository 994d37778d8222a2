/*
 * Creates the widgets of the buffer view and connects them to their handlers. The constructor
 * makes frame_ first, since these methods place most of their controls in it, and runs them before
 * the timers and the engine exist, so nothing here may use those. The number in a control's name
 * is also its key: the Command5 buttons pass it to Command5_Click and are kept under it in
 * command5_, and other code finds the Text6 boxes by name. Widgets needed later are kept in
 * members, while Qt's parent-child tree owns them.
 */
#include "app/manager/FormDBControl.h"

#include "app/manager/BufferViewParts.h"
#include "app/widgets/ControlNames.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTimer>

namespace lokmar {

using namespace bufferview;

namespace {

// One Command5 button placed directly in frame_. The index goes into the control's name, is its
// key in command5_ and selects the case in Command5_Click, so it must match that switch; the
// position and width are in twips, like the rest of the layout.
struct EngineeringButton {
    int index;
    const char* caption;
    int left, top, width;
};

// The order of the rows has no meaning, as the index identifies the button. Indexes 4 and 7 are
// absent because those buttons sit in other boxes and are made in BuildInitialisationPanel and
// BuildCommands.
const EngineeringButton EngineeringButtons[] = {
    {13, "Write All (buffer-->H/W)", 6120, 240, kCommandColumnWidth},
    {5, "CleanUp Database", 6120, 600, kCommandColumnWidth},
    {0, "write buffer --> \"tbhandle_connected\"", 6120, 960, kCommandColumnWidth},
    {1, "read from handle and update db", 6120, 1320, kCommandColumnWidth},
    {6, "Write then read (Selected)", 3600, 1080, 2295},
    {12, "Write (Selected)", 3600, 1440, 2295},
    {11, "Read (Selected)", 3600, 1800, 2295},
    {8, "Read All", 3600, 2160, 2295},
    {2, "Write to card_address", 10800 + kRightColumnsShift, 840, 2295},
    {3, "Read from card_address", 10800 + kRightColumnsShift, 1200, 2295},
    {9, "ResetFactoryDefault", 10920 + kRightColumnsShift, 8520, 2295},
};

} // namespace

void FormDBControl::BuildLists() {
    rawData_ = Make<QCheckBox>(frame_, "Check37", 120, 360, 1335, 255);
    rawData_->setText(QStringLiteral("RAW Data"));
    // The clicked signal comes from the user's action and not from setChecked, so ticking the box
    // from code does not run Check37_Click.
    connect(rawData_, &QCheckBox::clicked, this, &FormDBControl::Check37_Click);

    labelList_ = Make<QListWidget>(frame_, "List5(6)", 120, 600, 1575, 4155);
    labelList_->setStyleSheet(QStringLiteral("background: white"));
    MakeLabel(frame_, "Label7(4)", "Data", 1680, 360, 1815, 255);
    valueList_ = Make<QListWidget>(frame_, "List5(4)", 1680, 600, 1815, 4155);
    label7_0_ = MakeLabel(frame_, "Label7(0)", "Data", 3600, 360, 2295, 255);
    text4_ = Make<QLineEdit>(frame_, "Text4", 3600, 600, 2295, 375);
    constexpr int shift = kRightColumnsShift;
    MakeLabel(frame_, "Label7(5)", "Access Card", 8880 + shift, 240, 1695, 255);
    cardList_ = Make<QListWidget>(frame_, "List5(5)", 8880 + shift, 480, 1695, 7080);
    MakeLabel(frame_, "Label7(11)", "Addr.", 10800 + shift, 240, 615, 255);
    slotBox_ = Make<QLineEdit>(frame_, "Text5(0)", 10800 + shift, 480, 615, 375);
    slotBox_->setMaxLength(2);
    MakeLabel(frame_, "Label7(12)", "Card_ID", 11400 + shift, 240, 1695, 255);
    cardBox_ = Make<QLineEdit>(frame_, "Text5(1)", 11400 + shift, 480, 1695, 375);
    cardBox_->setMaxLength(8);
    text2_ = Make<QLineEdit>(frame_, "Text2", 3600, 3120, 2295, 375);
    text2_->setReadOnly(true);

    // The number is the one in the list's object name, and List5_Click uses it to tell which list
    // was clicked.
    const std::pair<QListWidget*, int> lists[] = {{valueList_, 4}, {cardList_, 5}, {labelList_, 6}};
    for (const auto& [list, index] : lists) {
        // The init-captures copy the list pointer and the number into the lambda, because the
        // loop's bindings are gone by the time a click arrives. Qt hands over the item, which
        // list->row turns into the row number that List5_Click expects.
        connect(list, &QListWidget::itemClicked, this,
                [this, list = list, index = index](QListWidgetItem* item) {
                    List5_Click(index, list->row(item));
                });
    }
}

void FormDBControl::BuildCommands() {
    for (const EngineeringButton& spec : EngineeringButtons) {
        auto* button =
            MakeButton(frame_, IndexedName("Command5", spec.index),
                       QString::fromLatin1(spec.caption), spec.left, spec.top, spec.width);
        command5_[spec.index] = button;
        connect(button, &QPushButton::clicked, this,
                [this, index = spec.index] { Command5_Click(index); });
    }
    auto* exportButton =
        MakeButton(frame_, "Command3", "export IOLog", 6120, 1800, kCommandColumnWidth);
    connect(exportButton, &QPushButton::clicked, this, &FormDBControl::Command3_Click);
    auto* testUi =
        MakeButton(frame_, "Command9", "test UI", 13080 + kRightColumnsShift, 8880, 1095, 435);
    // The callback is looked up at the click and not copied here, so one wired after this window
    // was built still works; with none, the button does nothing.
    connect(testUi, &QPushButton::clicked, this, [] {
        if (bufferViewWiring().showTestPanel) {
            bufferViewWiring().showTestPanel();
        }
    });
    includeCards_ = Make<QCheckBox>(frame_, "Check38", 3600, 2880, 1815, 255);
    includeCards_->setText(QStringLiteral("Includes Card slots"));
    // Ticked from the start, so "Read All" and "read from handle and update db" include the card
    // slots unless the user clears it.
    includeCards_->setChecked(true);

    auto* conversion =
        Make<QGroupBox>(frame_, "Frame2", 10560 + kRightColumnsShift, 1680, 3975, 1335);
    conversion->setTitle(QStringLiteral("Convertion"));
    MakeLabel(conversion, "Label1(2)", "8-digits Hex. Card ID", 120, 240, 1815, 255);
    hexCard_ = Make<QLineEdit>(conversion, "Text1(2)", 120, 480, 1815, 375);
    MakeLabel(conversion, "Label1(3)", "8-digits Dec.Card ID", 2040, 240, 1815, 255);
    decCard_ = Make<QLineEdit>(conversion, "Text1(3)", 2040, 480, 1815, 375);
    // Hexadecimal 00BC614E is 12345678 in decimal. Both texts are just starting values; the ">>"
    // button below reads hexCard_ and writes its results to label8_ and decCard_.
    hexCard_->setText(QStringLiteral("00BC614E"));
    decCard_->setText(QStringLiteral("00BC614E"));
    label8_ = MakeLabel(conversion, "Label8", "RAW DEC", 120, 900, 1815, 255);
    auto* convert = MakeButton(conversion, "Command5(7)", ">>", 2040, 860, 735);
    command5_[7] = convert;
    connect(convert, &QPushButton::clicked, this, [this] { Command5_Click(7); });
}

void FormDBControl::BuildDatabaseBox() {
    // Narrower than designed: at its designed width it ran past the window's frame.
    auto* box = Make<QGroupBox>(frame_, "Frame1", 10560 + kRightColumnsShift, 5520, 4215, 3015);
    box->setTitle(QStringLiteral("Database"));
    const char* labels[] = {"Database ", "user", "Password", "Host", "Port", "Driver"};
    for (int i = 0; i < 6; ++i) {
        MakeLabel(box, IndexedName("Label3", i), QString::fromLatin1(labels[i]), 120, 360 + 360 * i,
                  1155, 255);
        auto* text = Make<QLineEdit>(box, IndexedName("Text3", i), 1320, 360 + 360 * i, 2775, 315);
        text->setReadOnly(true);
        // The position in dbBoxes_ follows the labels: 0 is the database, 1 the user, 2 the
        // password, 3 the host, 4 the port and 5 the driver. Reordering the labels alone would put
        // values beside the wrong names.
        dbBoxes_.push_back(text);
    }
    auto* refresh = MakeButton(box, "Command2", "Refresh", 1320, 2520, 1215);
    connect(refresh, &QPushButton::clicked, this, &FormDBControl::ShowDBConnectionInfo);
}

void FormDBControl::BuildInitialisationPanel() {
    auto* box = Make<QGroupBox>(frame_, "Frame5", 0, 5160, 8655, 3615);
    box->setTitle(QStringLiteral("Initialize a handle"));
    modelList_ = Make<QComboBox>(box, "cmbModelList", 120, 240, 3135, 315);
    // The activated signal is sent when the user picks an entry, even the current one again, but
    // not when code changes the selection, so filling the list does not run the handler.
    connect(modelList_, &QComboBox::activated, this, &FormDBControl::cmbModelList_Click);

    // The map is walked in the order of its keys, not as written here, so each entry carries its
    // own row number.
    const std::map<PanelOption, std::pair<const char*, int>> rows{
        {PanelOption::Reader, {"reader_type", 0}},
        {PanelOption::SensorType, {"sensor_type", 1}},
        {PanelOption::Detection, {"dr. sensor detection", 2}},
        {PanelOption::AdminOption, {"admin_option", 3}},
        {PanelOption::AdminMode, {"admin. mode", 4}},
        {PanelOption::HandlePos, {"handle_position", 5}},
    };
    for (const auto& [option, row] : rows) {
        const OptionSpec& spec = SpecOf(option);
        // Rows are 360 twips apart: row 0 is at 600 and row 5 at 2400, which leaves 2760, the next
        // step, for the admin timeout below.
        const int top = 600 + 360 * row.second;
        // All the pairs share one parent, and Qt treats radio buttons with the same parent as a
        // single exclusive set. A group for each pair lets every option keep its own choice; the
        // ids 0 and 1 are what OptionClick receives.
        auto* group = new QButtonGroup(box);
        auto* first =
            Make<QRadioButton>(box, IndexedName(spec.controlName, 0), 120, top, 1380, 315);
        auto* second =
            Make<QRadioButton>(box, IndexedName(spec.controlName, 1), 1500, top, 1380, 315);
        first->setText(QString::fromLatin1(spec.caption0));
        second->setText(QString::fromLatin1(spec.caption1));
        group->addButton(first, 0);
        group->addButton(second, 1);
        connect(group, &QButtonGroup::idClicked, this,
                [this, option = option](int index) { OptionClick(option, index); });
        options_[option] = {first, second};
        MakeLabel(box, IndexedName("labPar", spec.cell), QString::fromLatin1(row.first), 2880, top,
                  1575, 315);
        // The key in cells_ is the cell number from the option's spec, not the row on screen;
        // cells 8, 11 and 12 are added by hand below.
        cells_[spec.cell] =
            Make<QLineEdit>(box, IndexedName("txtPar", spec.cell), 4440, top, 855, 315);
    }
    MakeLabel(box, "labPar(8)", "admin. timeout", 2880, 2760, 1575, 315);
    cells_[8] = Make<QLineEdit>(box, "txtPar(8)", 4440, 2760, 855, 315);
    // Beside the model list rather than over the timing column: the caption is long.
    MakeLabel(box, "labPar(12)", "[open_time][hold_time][open_confirm][close_confirm]", 3360, 240,
              5175, 255);
    MakeLabel(box, "labPar(11)", "with door sensor", 5400, 600, 1575, 315);
    cells_[11] = Make<QLineEdit>(box, "txtPar(11)", 7000, 600, 1215, 315);
    MakeLabel(box, "labPar(13)", "without door sensor", 5400, 960, 1575, 315);
    // Cell 12 has the label numbered 13, because labPar(12) is already the heading that explains
    // the timing format.
    cells_[12] = Make<QLineEdit>(box, "txtPar(12)", 7000, 960, 1215, 315);
    MakeLabel(box, "labMasterCard", "admin. card", 5400, 1320, 1575, 255);
    for (int i = 0; i < InitPanel::MasterCardCount; ++i) {
        masterCards_.push_back(Make<QLineEdit>(box, IndexedName("txtMasterCard", i),
                                               5400 + 650 * (i % 4), 1560 + 360 * (i / 4), 640,
                                               315));
    }
    resetCards_ = Make<QCheckBox>(box, "Check2", 5400, 2400, 3135, 255);
    // A doubled ampersand shows as one; a single one would be taken as a keyboard shortcut marker.
    resetCards_->setText(QStringLiteral("Reset Admin && Access Card"));
    resetHandleId_ = Make<QCheckBox>(box, "chkResetHandleID", 5400, 2700, 3135, 255);
    resetHandleId_->setText(QStringLiteral("Reset Handle ID"));
    progressLabel_ = MakeLabel(box, "labInitialHandleProgress", "0%", 5400, 3120, 855, 255);
    auto* initialise = MakeButton(box, "Command5(4)", "Initialization", 6360, 3060, 2175);
    command5_[4] = initialise;
    connect(initialise, &QPushButton::clicked, this, [this] { Command5_Click(4); });
    // Has to come last, when the options, cells and card boxes it may show are in place.
    ShowPanel();
}

void FormDBControl::BuildStatusAndRequestFrames() {
    frame3_ = Make<QGroupBox>(frame_, "Frame3", 10560 + kRightColumnsShift, 3000, 3975, 2415);
    frame3_->setTitle(QStringLiteral("status"));
    const char* labels[] = {"UpdateHandleConnectedFlag", "HandleConnectionFlag",
                            "Proc_setHandleFlag", "Timer1.Enabled/Interval",
                            "Timer2.Enabled/Interval"};
    for (int i = 0; i < 5; ++i) {
        MakeLabel(frame3_, IndexedName("Label6", i), QString::fromLatin1(labels[i]), 120,
                  240 + 420 * i, 2295, 255);
        // Timer2_Timer finds these boxes by name and fills them from its own array of five, so the
        // order of the labels above must match that array.
        Make<QLineEdit>(frame3_, IndexedName("Text6", i), 2460, 240 + 420 * i, 1395, 315)
            ->setReadOnly(true);
    }
    monitorRequests_ = Make<QCheckBox>(frame_, "Check1", 3600, 2640, 2400, 255);
    monitorRequests_->setText(QStringLiteral("monitor Request_response"));
    // Form_Load reads this tick to decide whether to start timer2_, so the request monitor runs
    // from the start, even while the window is hidden.
    monitorRequests_->setChecked(true);
    connect(monitorRequests_, &QCheckBox::clicked, this, &FormDBControl::Check1_Click);

    // Shown over the lower part of the window, opaque, so the lists under it do not show
    // through; its foot stays inside the window.
    frame10_ = Make<QGroupBox>(this, "Frame10", 120, 6600, 10695, 3015);
    frame10_->setTitle(QStringLiteral("response_request DEBUG"));
    frame10_->setAutoFillBackground(true);
    frame10_->hide();
    auto* close = MakeButton(frame10_, "Command6", "X", 9960, 120, 735);
    connect(close, &QPushButton::clicked, frame10_, &QWidget::hide);
    struct TestBox {
        const char* label;
        const char* start;
    };
    // The rows follow the box numbers that Command4_Click uses, 0 for the id through 5 for the
    // sender. As the id starts filled, the first "Update" changes a row with that id; clearing the
    // box makes it insert a new one.
    static const TestBox kTestBoxes[] = {
        {"transaction_id", "TRA20130225163145-8912"},
        {"transaction_time", "2013/02/25 16:31:45"},
        {"transaction_request",
         "setHandle,123456123456,LMID-0000000007A,Zone1,Rack7,front,123456123456,01,,,,,"},
        {"transaction_response", ""},
        {"transaction_stage", "client_request"},
        {"transaction_from", ""},
    };
    for (int i = 0; i < 6; ++i) {
        const int top = 300 + 420 * i;
        MakeLabel(frame10_, IndexedName("labdbPar", i), QString::fromLatin1(kTestBoxes[i].label),
                  120, top + 30, 2200, 255);
        txtdbPar_[static_cast<std::size_t>(i)] =
            Make<QLineEdit>(frame10_, IndexedName("txtdbPar", i), 2400, top, 7200, 315);
        txtdbPar_[static_cast<std::size_t>(i)]->setText(QString::fromLatin1(kTestBoxes[i].start));
    }
    auto* update = MakeButton(frame10_, "Command4", "Update", 9840, 2400, 855);
    connect(update, &QPushButton::clicked, this, &FormDBControl::Command4_Click);
    auto* show =
        MakeButton(frame_, "Command7", "response_request test", 6120, 2160, kCommandColumnWidth);
    connect(show, &QPushButton::clicked, frame10_, [this] {
        frame10_->show();
        // Brings the frame above its siblings in the window, whatever was stacked over it before.
        frame10_->raise();
    });
}

} // namespace lokmar
