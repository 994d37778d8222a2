#include "app/manager/FormDBControl.h"

#include "app/widgets/ControlNames.h"
#include "core/AppSettings.h"
#include "core/ByteText.h"
#include "core/Clock.h"
#include "core/DateFormat.h"
#include "db/DBConnectFile.h"
#include "db/DBConnectSettings.h"
#include "db/ExecuteSQLNow.h"
#include "link/fieldengine/BufferViewRows.h"
#include "link/fieldengine/EngineeringCommands.h"
#include "link/fieldengine/ModelDefaults.h"
#include "link/fieldengine/SyncTimer.h"
#include "link/fieldengine/TrafficExport.h"
#include "ui/forms/FormState.h"
#include "ui/forms/Forms.h"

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

#include <algorithm>
#include <cmath>
#include <optional>

namespace lokmar {
namespace {

constexpr int SyncTimerIntervalMs = 1000;
constexpr int BrokerTimerIntervalMs = 1000;

// The program's words when no main window wired its own (a buffer view on its own in tests).
LinkWords& FallbackWords() {
    static LinkWords words;
    return words;
}

CommandQueue& FallbackQueue() {
    static CommandQueue queue;
    return queue;
}

QString Q(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

std::string S(const QString& text) {
    return text.toLatin1().toStdString();
}

// Positions of the design are in twips.
void Place(QWidget* widget, int left, int top, int width, int height) {
    const AppSettings& settings = appSettings();
    widget->setGeometry(TwipsToPixels(left, settings.Screen_TwipsPerPixelX),
                        TwipsToPixels(top, settings.Screen_TwipsPerPixelY),
                        TwipsToPixels(width, settings.Screen_TwipsPerPixelX),
                        TwipsToPixels(height, settings.Screen_TwipsPerPixelY));
}

template <class W>
W* Make(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    auto* widget = new W(parent);
    widget->setObjectName(name);
    Place(widget, left, top, width, height);
    return widget;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                  int width, int height) {
    auto* label = Make<QLabel>(parent, name, left, top, width, height);
    label->setText(caption);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, int left,
                        int top, int width, int height = 375) {
    auto* button = Make<QPushButton>(parent, name, left, top, width, height);
    button->setText(caption);
    return button;
}

void SetRows(QListWidget* list, const std::vector<std::string>& rows) {
    list->clear();
    for (const std::string& row : rows) {
        list->addItem(Q(row));
    }
}

struct EngineeringButton {
    int index;
    const char* caption;
    int left, top, width;
};

// The window is wider and taller than its design: on this platform the window's size is its
// inside, and the captions of the design's faces are wider here. The column of database
// commands is widened so its longest caption fits; everything to its right moves with it.
constexpr int kCommandColumnWidth = 3015;
constexpr int kRightColumnsShift = 600;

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

BufferViewWiring& bufferViewWiring() {
    static BufferViewWiring wiring;
    return wiring;
}

FormDBControl::FormDBControl() : Form(FormStateIndex::FormDBControl) {
    setObjectName(QStringLiteral("FormDBControl"));
    setWindowTitle(QStringLiteral("Buffer View (DEBUG mode)"));
    const AppSettings& settings = appSettings();
    resize(TwipsToPixels(15150 + kRightColumnsShift, settings.Screen_TwipsPerPixelX),
           TwipsToPixels(10200, settings.Screen_TwipsPerPixelY));

    frame_ = Make<QGroupBox>(this, "frmStandaloneDLX4", 120, 120, 14910 + kRightColumnsShift, 9460);
    static_cast<QGroupBox*>(frame_)->setTitle(QStringLiteral("Standalone Handle"));
    BuildLists();
    BuildCommands();
    BuildDatabaseBox();
    BuildInitialisationPanel();
    BuildStatusAndRequestFrames();
    auto* hide = MakeButton(this, "Command1", "Hide", 6240, 2640, 2535);
    connect(hide, &QPushButton::clicked, this, &QWidget::hide);

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(SyncTimerIntervalMs);
    connect(timer1_, &QTimer::timeout, this, &FormDBControl::Timer1_Timer);
    timer2_ = new QTimer(this);
    timer2_->setObjectName(QStringLiteral("Timer2"));
    timer2_->setInterval(BrokerTimerIntervalMs);
    connect(timer2_, &QTimer::timeout, this, &FormDBControl::Timer2_Timer);

    engine_ = std::make_unique<FieldEngine>(words(), appSettings(), modelTable(), queue(), *this);
    engine_->SetFactoryCodes(LoadFactoryCodes(appPaths().SettingIniPath));
    Form_Load();
}

FormDBControl::~FormDBControl() = default;

LinkWords& FormDBControl::words() const {
    LinkWords* words = bufferViewWiring().words;
    return words ? *words : FallbackWords();
}

CommandQueue& FormDBControl::queue() const {
    CommandQueue* queue = bufferViewWiring().queue;
    return queue ? *queue : FallbackQueue();
}

// --- Building the window ------------------------------------------------------------------

void FormDBControl::BuildLists() {
    rawData_ = Make<QCheckBox>(frame_, "Check37", 120, 360, 1335, 255);
    rawData_->setText(QStringLiteral("RAW Data"));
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

    const std::pair<QListWidget*, int> lists[] = {{valueList_, 4}, {cardList_, 5}, {labelList_, 6}};
    for (const auto& [list, index] : lists) {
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
    connect(testUi, &QPushButton::clicked, this, [] {
        if (bufferViewWiring().showTestPanel) {
            bufferViewWiring().showTestPanel();
        }
    });
    includeCards_ = Make<QCheckBox>(frame_, "Check38", 3600, 2880, 1815, 255);
    includeCards_->setText(QStringLiteral("Includes Card slots"));
    includeCards_->setChecked(true);

    auto* conversion =
        Make<QGroupBox>(frame_, "Frame2", 10560 + kRightColumnsShift, 1680, 3975, 1335);
    conversion->setTitle(QStringLiteral("Convertion"));
    MakeLabel(conversion, "Label1(2)", "8-digits Hex. Card ID", 120, 240, 1815, 255);
    hexCard_ = Make<QLineEdit>(conversion, "Text1(2)", 120, 480, 1815, 375);
    MakeLabel(conversion, "Label1(3)", "8-digits Dec.Card ID", 2040, 240, 1815, 255);
    decCard_ = Make<QLineEdit>(conversion, "Text1(3)", 2040, 480, 1815, 375);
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
        dbBoxes_.push_back(text);
    }
    auto* refresh = MakeButton(box, "Command2", "Refresh", 1320, 2520, 1215);
    connect(refresh, &QPushButton::clicked, this, &FormDBControl::ShowDBConnectionInfo);
}

void FormDBControl::BuildInitialisationPanel() {
    auto* box = Make<QGroupBox>(frame_, "Frame5", 0, 5160, 8655, 3615);
    box->setTitle(QStringLiteral("Initialize a handle"));
    modelList_ = Make<QComboBox>(box, "cmbModelList", 120, 240, 3135, 315);
    connect(modelList_, &QComboBox::activated, this, &FormDBControl::cmbModelList_Click);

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
        const int top = 600 + 360 * row.second;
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
    cells_[12] = Make<QLineEdit>(box, "txtPar(12)", 7000, 960, 1215, 315);
    MakeLabel(box, "labMasterCard", "admin. card", 5400, 1320, 1575, 255);
    for (int i = 0; i < InitPanel::MasterCardCount; ++i) {
        masterCards_.push_back(Make<QLineEdit>(box, IndexedName("txtMasterCard", i),
                                               5400 + 650 * (i % 4), 1560 + 360 * (i / 4), 640,
                                               315));
    }
    resetCards_ = Make<QCheckBox>(box, "Check2", 5400, 2400, 3135, 255);
    resetCards_->setText(QStringLiteral("Reset Admin && Access Card"));
    resetHandleId_ = Make<QCheckBox>(box, "chkResetHandleID", 5400, 2700, 3135, 255);
    resetHandleId_->setText(QStringLiteral("Reset Handle ID"));
    progressLabel_ = MakeLabel(box, "labInitialHandleProgress", "0%", 5400, 3120, 855, 255);
    auto* initialise = MakeButton(box, "Command5(4)", "Initialization", 6360, 3060, 2175);
    command5_[4] = initialise;
    connect(initialise, &QPushButton::clicked, this, [this] { Command5_Click(4); });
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
        Make<QLineEdit>(frame3_, IndexedName("Text6", i), 2460, 240 + 420 * i, 1395, 315)
            ->setReadOnly(true);
    }
    monitorRequests_ = Make<QCheckBox>(frame_, "Check1", 3600, 2640, 2400, 255);
    monitorRequests_->setText(QStringLiteral("monitor Request_response"));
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
        frame10_->raise();
    });
}

void FormDBControl::Command4_Click() {
    const LocalDateTime now = systemClock().localNow();
    if (txtdbPar(1)->text().isEmpty()) {
        txtdbPar(1)->setText(Q(FormatDateText(now, "YYYY/MM/DD HH:NN:SS")));
    }
    const auto box = [this](int index) {
        return std::optional<std::string>(S(txtdbPar(index)->text()));
    };
    SqlStatement statement;
    if (txtdbPar(0)->text().isEmpty()) {
        const long seconds =
            std::lround(now.hour * 3600 + now.minute * 60 + now.second + now.millisecond / 1000.0);
        const std::string tail = "0000" + DecToHex(std::to_string(seconds));
        txtdbPar(0)->setText(
            Q("TRA" + FormatDateText(now, "YYYYMMDDHHNNSS") + "-" + tail.substr(tail.size() - 4)));
        statement = {"INSERT INTO request_response (transaction_id, transaction_time, "
                     "transaction_request, transaction_response, transaction_stage, "
                     "transaction_from) VALUES ($1, $2, $3, $4, $5, $6)",
                     {box(0), box(1), box(2), box(3), box(4), box(5)}};
    } else {
        statement = {"UPDATE request_response SET transaction_request = $1, "
                     "transaction_response = $2, transaction_stage = $3 "
                     "WHERE transaction_id = $4",
                     {box(2), box(3), box(4), box(0)}};
    }
    ExecuteSQLNow({statement}, dbConnectSettings().ConnectionString);
}

// --- Life cycle ---------------------------------------------------------------------------

void FormDBControl::Form_Load() {
    FormState()(FormStateIndex::FormDBControl) = FormLoaded;
    ShowDBConnectionInfo();
    FillModelList();
    LoadDLX4StandaloneHandleCfg();
    ShowFieldValues();
    ShowCardSlots();
    if (monitorRequests_->isChecked() && !timer2_->isActive()) {
        timer2_->start();
    }
}

void FormDBControl::Form_QueryUnload(bool&) {
    FormState()(FormStateIndex::FormDBControl) = FormClosing;
    timer1_->stop();
    timer2_->stop();
}

void FormDBControl::Form_Unload() {}

void FormDBControl::resizeEvent(QResizeEvent* event) {
    Form::resizeEvent(event);
    if (isMinimized()) {
        return;
    }
    const QRect frame = frame_->geometry();
    frame_->resize(std::max(0, width() - 2 * frame.left()),
                   std::max(0, height() - 2 * frame.top() -
                                   TwipsToPixels(500, appSettings().Screen_TwipsPerPixelY)));
    const int cardTop = cardList_->geometry().top();
    cardList_->resize(cardList_->width(),
                      std::max(0, frame_->height() - cardTop -
                                      TwipsToPixels(255, appSettings().Screen_TwipsPerPixelY)));
}

void FormDBControl::Timer1_Timer() {
    // A read that finished in the closing tick is still stored; only then does the timer stop.
    if (appSettings().optLiteModeNoDB == 1) {
        SyncTimerTickWithoutDatabase(words());
    } else if (bufferViewWiring().managerSyncTick) {
        bufferViewWiring().managerSyncTick();
    }
    if (FormState().isClosing(FormStateIndex::FormDBControl)) {
        timer1_->stop();
    }
}

// The request broker's tick, with the status display the engineer sees.
void FormDBControl::Timer2_Timer() {
    const auto timerText = [](const QTimer* timer) {
        return QStringLiteral("%1%2")
            .arg(timer->isActive() ? QStringLiteral("True") : QStringLiteral("False"))
            .arg(timer->interval());
    };
    frame3_->setTitle(QStringLiteral("Timer2=Enabled, interval=%1").arg(timer2_->interval()));
    const LinkWords& shared = words();
    const QString status[] = {QString::number(shared.link.UpdateHandleConnectedFlag),
                              QString::number(shared.link.HandleConnectionFlag),
                              QString::number(shared.jobs.Proc_setHandleFlag), timerText(timer1_),
                              timerText(timer2_)};
    for (int i = 0; i < 5; ++i) {
        if (auto* box = frame3_->findChild<QLineEdit*>(IndexedName("Text6", i))) {
            box->setText(status[i]);
        }
    }
    if (appSettings().optLiteModeNoDB != 1 && bufferViewWiring().brokerTick) {
        bufferViewWiring().brokerTick();
    }
    if (FormState().isClosing(FormStateIndex::FormDBControl)) {
        timer2_->stop();
        frame3_->setTitle(QStringLiteral("Timer2=Disabled, interval=%1").arg(timer2_->interval()));
    }
}

// --- Lists --------------------------------------------------------------------------------

void FormDBControl::LoadDLX4StandaloneHandleCfg() {
    const ValueRows labels = LabelRows(rawDataTicked());
    SetRows(labelList_, {labels.begin(), labels.end()});
    const ValueRows values = EmptyValueRows();
    SetRows(valueList_, {values.begin(), values.end()});
    InitCardSlotList();
}

void FormDBControl::InitCardSlotList() {
    SetRows(cardList_, InitCardSlotRows(appSettings().MaxCardAddress));
}

void FormDBControl::ShowFieldValues() {
    const ValueRowUpdates rows = FieldValueRows(words().handle, rawDataTicked(), modelTable());
    for (int row = 0; row < kBufferViewRowCount; ++row) {
        if (rows[row] && row != kPasswordRow) {
            setValueRow(row, *rows[row]);
        }
    }
    setValueRow(kPasswordRow, words().handle.HandleField[kPasswordRow]);
}

void FormDBControl::ShowCardSlots() {
    SetRows(cardList_, CardSlotRows(words().handle, rawDataTicked(), appSettings().MaxCardAddress));
}

void FormDBControl::ShowDBConnectionInfo() {
    ReadFromDBConnect("PostgreSQL");
    const DBConnectSettings& db = dbConnectSettings();
    const std::string values[] = {db.DatabaseName, db.UserName, MaskedPassword(db.UserPassword),
                                  db.Host,         db.Port,     db.Driver};
    for (std::size_t i = 0; i < dbBoxes_.size(); ++i) {
        dbBoxes_[i]->setText(Q(values[i]));
    }
}

void FormDBControl::FillModelList() {
    modelList_->clear();
    const ModelTable& models = modelTable();
    for (int model = 1; model < ModelTable::Count; ++model) {
        if (!models.ModelName[model].empty()) {
            modelList_->addItem(Q(ModelListEntry(model, models.ModelName[model])));
        }
    }
    if (modelList_->count() > 0) {
        modelList_->setCurrentIndex(0);
        cmbModelList_Click();
    }
}

void FormDBControl::setValueRow(int row, const std::string& text) {
    if (QListWidgetItem* item = valueList_->item(row)) {
        item->setText(Q(row == kPasswordRow ? MaskedPassword(text) : text));
    }
}

std::string FormDBControl::valueRow(int row) const {
    const QListWidgetItem* item = valueList_->item(row);
    return item ? S(item->text()) : std::string();
}

void FormDBControl::setCardRow(int slot, const std::string& text) {
    if (QListWidgetItem* item = cardList_->item(slot)) {
        item->setText(Q(text));
    }
}

bool FormDBControl::rawDataTicked() const {
    return rawData_->isChecked();
}

void FormDBControl::setResetPasswordText(const std::string& text) {
    text2_->setText(Q(text));
}

void FormDBControl::enableInitializationButton() {
    command5_.at(4)->setEnabled(true);
}

void FormDBControl::Check37_Click() {
    LoadDLX4StandaloneHandleCfg();
    ShowFieldValues();
    ShowCardSlots();
}

void FormDBControl::List5_Click(int index, int row) {
    if (index == 5) {
        const QListWidgetItem* item = cardList_->item(row);
        const CardRowParts parts = SplitCardRow(item ? S(item->text()) : std::string());
        slotBox_->setText(Q(parts.slot));
        cardBox_->setText(Q(parts.card));
        return;
    }
    const QListWidget* list = index == 4 ? valueList_ : labelList_;
    const QListWidgetItem* item = list->item(row);
    const QListWidgetItem* label = labelList_->item(row);
    // The password row shows only its mask; the mask must never travel back as a value.
    const bool masked = index == 4 && row == kPasswordRow;
    text4_->setText(item && !masked ? item->text() : QString());
    label7_0_->setText(label ? label->text() : QString());
}

void FormDBControl::Command3_Click() {
    if (!bufferViewWiring().trafficLines) {
        return;
    }
    std::string folder = appPaths().AppPath;
    if (folder.empty()) {
        folder = S(QCoreApplication::applicationDirPath());
    }
    ExportTrafficList(folder + "/" + kTrafficExportFileName, bufferViewWiring().trafficLines());
}

void FormDBControl::Check1_Click() {
    if (monitorRequests_->isChecked()) {
        timer2_->start();
        return;
    }
    timer2_->stop();
    frame3_->setTitle(QStringLiteral("Timer2=Disabled, interval=%1").arg(timer2_->interval()));
}

// --- Initialisation panel -----------------------------------------------------------------

void FormDBControl::ShowPanel() {
    for (const auto& [option, buttons] : options_) {
        const OptionPair& pair = panel_.pair(option);
        (pair.selected == 0 ? buttons.first : buttons.second)->setChecked(true);
        buttons.first->setEnabled(pair.enabled);
        buttons.second->setEnabled(pair.enabled);
        cells_.at(SpecOf(option).cell)->setEnabled(pair.enabled);
    }
    for (const auto& [cell, box] : cells_) {
        box->setText(Q(panel_.txtPar[cell]));
    }
    for (int i = 0; i < InitPanel::MasterCardCount; ++i) {
        masterCards_[i]->setText(Q(panel_.txtMasterCard[i]));
    }
    resetCards_->setChecked(panel_.resetCards);
    resetHandleId_->setChecked(panel_.resetHandleId);
}

void FormDBControl::ReadPanelCells() {
    for (const auto& [cell, box] : cells_) {
        panel_.txtPar[cell] = S(box->text());
    }
    for (int i = 0; i < InitPanel::MasterCardCount; ++i) {
        panel_.txtMasterCard[i] = S(masterCards_[i]->text());
    }
    panel_.resetCards = resetCards_->isChecked();
    panel_.resetHandleId = resetHandleId_->isChecked();
}

void FormDBControl::OptionClick(PanelOption option, int index) {
    ReadPanelCells();
    panel_.pair(option).selected = index;
    lokmar::OptionClick(panel_, option, index, true);
    ShowPanel();
}

void FormDBControl::cmbModelList_Click() {
    LoadInitialPar();
}

void FormDBControl::LoadInitialPar() {
    ReadPanelCells();
    engine_->LoadInitialPar(panel_, S(modelList_->currentText()), appPaths().SettingIniPath);
    ShowPanel();
}

bool FormDBControl::DoResetManufactoryDefault() {
    ReadPanelCells();
    const bool queued = engine_->DoResetManufactoryDefault(panel_, S(modelList_->currentText()));
    ShowPanel();
    return queued;
}

// --- Engineering commands -----------------------------------------------------------------

void FormDBControl::DoWriteField(int row) {
    engine_->DoWriteField(row, rawDataTicked(), S(text4_->text()));
}

void FormDBControl::DoReadField(int row) {
    engine_->DoReadField(row);
}

void FormDBControl::Command5_Click(int index) {
    const int selected = valueList_->currentRow();
    switch (index) {
    case 0:
        if (bufferViewWiring().updateHandleConnectedDB) {
            bufferViewWiring().updateHandleConnectedDB();
        }
        break;
    case 1:
        engine_->ReadAndUpdateDb(includeCards_->isChecked());
        break;
    case 2:
        engine_->WriteCardSlot(S(slotBox_->text()), S(cardBox_->text()));
        break;
    case 3:
        engine_->ReadCardSlot(S(slotBox_->text()));
        break;
    case 4:
        command5_.at(4)->setEnabled(false);
        if (!DoResetManufactoryDefault()) {
            command5_.at(4)->setEnabled(true); // refused: no slot-54 reply will come to do it
        }
        break;
    case 5:
        if (bufferViewWiring().cleanUpDB) {
            bufferViewWiring().cleanUpDB();
        }
        break;
    case 6:
        engine_->WriteThenRead(selected, rawDataTicked(), S(text4_->text()));
        break;
    case 7: {
        const CardConversion conversion = ConvertCardNumber(S(hexCard_->text()));
        label8_->setText(Q(conversion.decimal));
        decCard_->setText(Q(conversion.lastEight));
        break;
    }
    case 8:
        engine_->ReadAllHandleFields(kStateIdle, true, includeCards_->isChecked());
        break;
    case 9:
        engine_->FactoryReset();
        break;
    case 11:
        DoReadField(selected);
        break;
    case 12:
        DoWriteField(selected);
        break;
    case 13:
        engine_->WriteAll();
        break;
    default:
        break;
    }
}

void FormDBControl::EnableSyncTimer() {
    timer1_->start();
}

void FormDBControl::SetInitialProgress(const std::string& caption) {
    progressLabel_->setText(Q(caption));
}

void FormDBControl::ShowMessage(const std::string& message) {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), Q(message),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("FormDBControlMessage"));
    emit messageShown(box.text());
    box.exec();
}

// --- The reply parser's view of the window -----------------------------------------------

void BufferViewProxy::setValueRow(int row, const std::string& text) {
    Forms::Default<FormDBControl>().setValueRow(row, text);
}

std::string BufferViewProxy::valueRow(int row) const {
    return Forms::Default<FormDBControl>().valueRow(row);
}

void BufferViewProxy::setCardRow(int slot, const std::string& text) {
    Forms::Default<FormDBControl>().setCardRow(slot, text);
}

bool BufferViewProxy::rawDataTicked() const {
    return Forms::Default<FormDBControl>().rawDataTicked();
}

void BufferViewProxy::setResetPasswordText(const std::string& text) {
    Forms::Default<FormDBControl>().setResetPasswordText(text);
}

void BufferViewProxy::enableInitializationButton() {
    Forms::Default<FormDBControl>().enableInitializationButton();
}

} // namespace lokmar
