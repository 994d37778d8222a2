#pragma once

// Helpers of the panel editing roads: a loaded main window against a simulated handle, the
// dialogs answered, the picture buttons pressed and the frames the handle received.
#include "sim/SimulatedHandle.h"

#include <map>

namespace lokmar::test {

// Qt's headers turn the simulator's member name "slots" into a keyword: reach it from here,
// before they are seen.
inline std::string& SlotOf(sim::HandleState& state, int slot) {
    return state.slots[static_cast<std::size_t>(slot)];
}
inline const std::string& SlotOf(const sim::HandleState& state, int slot) {
    return state.slots[static_cast<std::size_t>(slot)];
}

// A general-model handle (model 1, administrator-card option) with two cards, one of them hex.
inline sim::HandleState GeneralHandle() {
    sim::HandleState state;
    const std::map<int, std::string> fields{
        {0x00, "LMID-0000000007A"}, {0x01, "011"},    {0x02, "Model 1"}, {0x03, "SN-0007"},
        {0x04, "Rack door A"},      {0x05, "front"},  {0x06, "Zone1"},   {0x07, "Rack7"},
        {0x08, "261205090703"},     {0x09, "123456"}, {0x0A, "1001"},    {0x0B, "FW 1.2"}};
    for (const auto& [field, value] : fields)
        state.setField(field, value);
    SlotOf(state, 0) = "0BADCAFE";
    SlotOf(state, 7) = "00000001";
    state.sensorDetection = "00";
    state.adminMode = "0000";
    return state;
}

} // namespace lokmar::test

#include "ProgramFolderFixture.h"
#include "app/panel/UtilityConfigPanel.h"
#include "app/shell/ShellState.h"
#include "app/window/FormCommunication.h"
#include "ui/dialogs/DialogArgs.h"
#include "ui/dialogs/FormConfirmCLOSE.h"
#include "ui/dialogs/FormConfirmYESNO.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace lokmar::test {

inline std::string Frame(const std::string& body) {
    return "\x11\x02" + body + "\x03\r\n";
}

class PanelEditingFixture : public ProgramFolderFixture {
protected:
    std::optional<sim::SimulatedHandle> handle;

    void SetUp() override {
        ProgramFolderFixture::SetUp();
        std::filesystem::create_directories(folder.path() / "dosdevices");
    }
    void TearDown() override {
        ProgramFolderFixture::TearDown();
        handle.reset();
    }

    // The window opened (not yet shown) with the handle on COM7, in the utility identity unless
    // extra says otherwise; it begins looking for the handle at once.
    FormCommunication& OpenWindowWithHandle(const sim::HandleState& state,
                                            std::map<std::string, std::string> extra = {}) {
        handle.emplace(folder.path() / "dosdevices", 7, state);
        handle->start();
        std::map<std::string, std::string> keys{
            {"optLiteModeNoDB", "1"},      {"optShowInSysTray", "0"},
            {"optAutoConnectCOM", "7"},    {"optCmdResponseTime1", "60"},
            {"optCmdResponseTime2", "60"}, {"optScanCOMInterval", "1000"},
            {"MaxCardAddress", "54"}};
        for (const auto& [key, value] : extra)
            keys[key] = value;
        Configure(keys);
        LoadSettings();
        shellState() = {};
        shellState().link = LinkSettings::FromProgramSettings();
        return Forms::Default<FormCommunication>();
    }

    // The window loaded in the utility identity with the handle on COM7, read and unlocked.
    // readyMessage: the status line the first indicator tick shows for this handle.
    FormCommunication& LoadWithHandle(const sim::HandleState& state,
                                      std::map<std::string, std::string> extra = {},
                                      int readyMessage = 51) {
        FormCommunication& window = OpenWindowWithHandle(state, std::move(extra));
        window.show();
        EXPECT_TRUE(PumpUntil(
            [&] {
                // Read, answering, and judged valid by an indicator tick.
                return shellState().words.handle.CardSlot[54] == "FFFFFFFF" &&
                       shellState().words.link.HandleConnectionFlag == 1 &&
                       window.Timer4->isActive() &&
                       (readyMessage != 51 || window.frmUtilityUI->cmdUtilityApply->isEnabled()) &&
                       window.frmUtilityUI->labUtility[5]->text().toStdString() ==
                           AppMsg(readyMessage);
            },
            60000))
            << "the handle was not read and the panel not unlocked";
        return window;
    }

    // Answers the next Yes/No question with yes (or no) once it shows.
    static void AnswerNextYesNo(bool yes) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll, yes] {
            if (auto* dialog = Forms::IfLoaded<FormConfirmYESNO>(); dialog && dialog->isVisible()) {
                yes ? dialog->ChooseYes() : dialog->ChooseNo();
                poll->deleteLater();
            }
        });
        poll->start(10);
    }
    // Closes the next one-button dialog and keeps its message and the sign beside it.
    static void CloseNextConfirm(QString* message, std::optional<DialogSign>* sign = nullptr) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll, message, sign] {
            if (auto* dialog = Forms::IfLoaded<FormConfirmCLOSE>(); dialog && dialog->isVisible()) {
                if (message)
                    *message = DialogArgs().DialogMessage;
                if (sign)
                    *sign = dialog->sign();
                dialog->close();
                poll->deleteLater();
            }
        });
        poll->start(10);
    }

    // A key typed into a box as the technician types it (the box's edit signals follow).
    static void TypeInto(QWidget* box, const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
        }
    }

    // Enter on a picture button: its action runs as the form runs it.
    static void Press(QWidget* button) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(button, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(button, &release);
    }

    std::vector<std::string> FramesFrom(std::size_t from) const {
        std::vector<std::string> frames;
        const auto received = handle->received();
        for (std::size_t i = from; i < received.size(); ++i)
            frames.push_back(received[i].bytes);
        return frames;
    }

    // Waits for the batch to reach the handle and returns the frames from its first one. A frame
    // the link wrote again because its reply came late counts once: the batch never holds the
    // same frame twice in a row.
    std::vector<std::string> BatchFrames(std::size_t from, const std::string& firstBody,
                                         std::size_t count) {
        std::vector<std::string> batch;
        PumpUntil(
            [&] {
                std::vector<std::string> frames = FramesFrom(from);
                frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
                const auto first = std::find(frames.begin(), frames.end(), Frame(firstBody));
                if (first == frames.end() || static_cast<std::size_t>(frames.end() - first) < count)
                    return false;
                batch.assign(first, first + static_cast<std::ptrdiff_t>(count));
                return true;
            },
            60000);
        return batch;
    }
};

} // namespace lokmar::test
