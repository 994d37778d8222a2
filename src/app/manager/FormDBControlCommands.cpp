/*
 * Carries out the buffer view's commands. Command5_Click sends each numbered button to the engine,
 * to a wired callback or to a local conversion, and the engine reports back through
 * EnableSyncTimer, SetInitialProgress and ShowMessage. Command4_Click writes a test row straight
 * to request_response instead. Text bound for the handle or the database first passes
 * RefuseUnrepresentable, so a command with an unsendable character stops before anything goes out.
 */
#include "app/manager/FormDBControl.h"

#include "app/manager/BufferViewParts.h"
#include "core/ByteText.h"
#include "core/Clock.h"
#include "core/DateFormat.h"
#include "core/ErrorTrap.h"
#include "db/DBConnectSettings.h"
#include "db/ExecuteSQLNow.h"
#include "link/fieldengine/EngineeringCommands.h"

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

#include <cmath>
#include <optional>

namespace lokmar {

using namespace bufferview;

// A character outside Latin-1 has no byte: a box holding one sends nothing, to the handle or the
// database, where it would go as another text. Said in a message and logged.
bool FormDBControl::RefuseUnrepresentable(std::string_view procedure,
                                          const std::vector<const QLineEdit*>& boxes) {
    // Stops at the first offending box, so the user gets one message even if several boxes are
    // bad. An empty box passes.
    for (const QLineEdit* box : boxes) {
        if (S(box->text()).find(kUnrepresentable) == std::string::npos)
            continue;
        const std::string text = box->objectName().toStdString() +
                                 " holds a character outside Latin-1, which cannot be sent; "
                                 "nothing was sent.";
        // Logged before the message, because ShowMessage does not return until the user closes the
        // box.
        TrapError("FormDBControl", std::string(procedure) + "Error", text);
        ShowMessage(text);
        return true;
    }
    return false;
}

void FormDBControl::DoWriteField(int row) {
    if (RefuseUnrepresentable("DoWriteField", {text4_}))
        return;
    engine_->DoWriteField(row, rawDataTicked(), S(text4_->text()));
}

void FormDBControl::DoReadField(int row) {
    engine_->DoReadField(row);
}

void FormDBControl::Command5_Click(int index) {
    // Qt gives -1 when the value list has no current row; commands 6, 11 and 12 hand the number on
    // as it is.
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
        if (RefuseUnrepresentable("Command5_Click", {slotBox_, cardBox_}))
            break;
        engine_->WriteCardSlot(S(slotBox_->text()), S(cardBox_->text()));
        break;
    case 3:
        if (RefuseUnrepresentable("Command5_Click", {slotBox_}))
            break;
        // Reading needs just the slot number, so text in the card box that could not be sent does
        // not block it.
        engine_->ReadCardSlot(S(slotBox_->text()));
        break;
    case 4:
        // Disabled before the call, so a second click cannot start another initialisation while a
        // message box opened during the first one is still processing events.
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
        if (RefuseUnrepresentable("Command5_Click", {text4_}))
            break;
        engine_->WriteThenRead(selected, rawDataTicked(), S(text4_->text()));
        break;
    case 7: {
        // Nothing leaves the program here, so the input is not checked with RefuseUnrepresentable.
        // The full decimal number goes to the label and its shortened form to the box.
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
    // Has to be sent before exec, which blocks until the box is closed; a listener can then still
    // act on the open message. Timers keep firing meanwhile, since exec runs its own event loop.
    emit messageShown(box.text());
    box.exec();
}

void FormDBControl::Command4_Click() {
    if (RefuseUnrepresentable("Command4_Click", {txtdbPar(0), txtdbPar(1), txtdbPar(2), txtdbPar(3),
                                                 txtdbPar(4), txtdbPar(5)}))
        return;
    // Read once, so a time and an id filled in below belong to the same moment.
    const LocalDateTime now = systemClock().localNow();
    if (txtdbPar(1)->text().isEmpty()) {
        txtdbPar(1)->setText(Q(FormatDateText(now, "YYYY/MM/DD HH:NN:SS")));
    }
    // Reads the box when called, so the statements pick up an id or time filled in just before. An
    // empty box becomes an empty string, not NULL.
    const auto box = [this](int index) {
        return std::optional<std::string>(S(txtdbPar(index)->text()));
    };
    SqlStatement statement;
    if (txtdbPar(0)->text().isEmpty()) {
        // The id ends in the seconds since midnight as four hexadecimal digits: 10:00:00 is 36000,
        // or 8CA0. Zeros in front pad early times, and from 65536 s on just the last four digits
        // stay; the date and time earlier in the id still tell such rows apart.
        const long seconds =
            std::lround(now.hour * 3600 + now.minute * 60 + now.second + now.millisecond / 1000.0);
        const std::string tail = "0000" + DecToHex(std::to_string(seconds));
        // Filled before the statement is built, so the row gets this id, and pressing "Update"
        // again takes the other branch and changes that row.
        txtdbPar(0)->setText(
            Q("TRA" + FormatDateText(now, "YYYYMMDDHHNNSS") + "-" + tail.substr(tail.size() - 4)));
        statement = {"INSERT INTO request_response (transaction_id, transaction_time, "
                     "transaction_request, transaction_response, transaction_stage, "
                     "transaction_from) VALUES ($1, $2, $3, $4, $5, $6)",
                     {box(0), box(1), box(2), box(3), box(4), box(5)}};
    } else {
        // The placeholders are numbered in the order of this list, not by box: $4 is box 0, the
        // id. The row's time and sender stay as they were, whatever boxes 1 and 5 hold.
        statement = {"UPDATE request_response SET transaction_request = $1, "
                     "transaction_response = $2, transaction_stage = $3 "
                     "WHERE transaction_id = $4",
                     {box(2), box(3), box(4), box(0)}};
    }
    if (ExecuteSQLNow({statement}, dbConnectSettings().ConnectionString) == 0) {
        // Without a word the engineer would take the row for written and wait for its answer.
        const std::string text = "The test row " + S(txtdbPar(0)->text()) +
                                 " was not written to request_response: the database refused it "
                                 "or did not answer in time.";
        TrapError("FormDBControl", "Command4_ClickError", text);
        ShowMessage(text);
    }
}

} // namespace lokmar
