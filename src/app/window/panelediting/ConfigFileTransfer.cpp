// Export and Import of the handle configuration file: the panel's settings to a text file and
// back. Import changes only the panel; Apply writes what it then shows.
#include "app/panel/ConfigFileChooser.h"
#include "app/panel/UtilityConfigPanel.h"
#include "app/panel/rules/ConfigFile.h"
#include "app/panel/rules/PanelRules.h"
#include "app/shell/ShellState.h"
#include "app/widgets/PanelText.h"
#include "app/widgets/PictureButtonFactory.h"
#include "app/window/FormCommunication.h"
#include "core/AppSettings.h"
#include "core/AtomicFile.h"
#include "core/CodeText.h"
#include "core/ErrorTrap.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <filesystem>

namespace lokmar {

namespace {

enum ConfigFileMessage {
    kMsgImportQuestion = 39,
    kMsgReading = 40,
    kMsgImported = 41,
    kMsgExportQuestion = 42,
    kMsgWritingFile = 43,
    kMsgSaved = 44,
    kMsgNotWritten = 45,
};

constexpr unsigned kOwnerOnly = 0600;
// A configuration file is a few kB; anything past this bound is not one.
constexpr std::size_t kMaxConfigFileBytes = 1024 * 1024;

ConfigFileExport ReadExportPanel(const UtilityConfigPanel& p, bool models9to11) {
    ConfigFileExport out;
    out.name = Bytes((models9to11 ? p.txtUtilityK32[7] : p.txtUtilityConfig[2])->text());
    out.rack = Bytes((models9to11 ? p.txtUtilityK32[8] : p.txtUtilityConfig[1])->text());
    out.zone = Bytes((models9to11 ? p.txtUtilityK32[6] : p.txtUtilityConfig[0])->text());
    out.adminCode = Bytes(p.txtUtilityK32[4]->text());
    out.userCode = Bytes(p.txtUtilityK32[5]->text());
    out.syncCalendar = p.chkUtilityK32->isChecked();
    out.front = p.chkHP[0]->isChecked();
    out.doorSensorDisabled = p.chkDS[0]->isChecked();
    out.normalCardMode = p.chkMC[0]->isChecked();
    out.adminCard = Bytes(p.txtUtilityCardNo->text());
    out.cards = p.CardTexts();
    return out;
}

// The administrator card box hidden, disabled and empty.
void HideAdminCardBox(UtilityConfigPanel& p) {
    p.txtUtilityCardNo->hide();
    p.txtUtilityCardNo->setEnabled(false);
    p.txtUtilityCardNo->clear();
}

// An Import that reads nothing: the panel stays as it was, the reason is logged and held on the
// status line in red like every other failure of the button.
void RefuseImport(FormCommunication& window, const std::string& logged, const std::string& shown) {
    TrapError("FormCommunication", "DoLoadConfError", logged);
    window.HoldStatus(Latin1(shown), nullptr);
}

} // namespace

// Both run from a button's event: whatever fails inside is trapped here, shown and logged, and
// never reaches the event loop. What was already put into the panel stays.
void FormCommunication::DoSaveConf() {
    try {
        SaveConf(IsModel9to11(shell_.words.panel.ModelIndex));
    } catch (const std::exception& error) {
        TrapError("FormCommunication", "DoSaveConfError", error.what());
        HoldStatus(ErrorStatusText("DoSaveConf", error.what()), nullptr);
    }
}

void FormCommunication::DoLoadConf() {
    try {
        LoadConf(IsModel9to11(shell_.words.panel.ModelIndex));
    } catch (const std::exception& error) {
        TrapError("FormCommunication", "DoLoadConfError", error.what());
        HoldStatus(ErrorStatusText("DoLoadConf", error.what()), nullptr);
    }
}

void FormCommunication::SaveConf(bool models9to11) {
    UtilityConfigPanel& p = *frmUtilityUI;
    if (!AskYesNo(p.cmdSaveConf, kMsgExportQuestion))
        return;
    const QString proposed = Latin1(ProposedConfigFileName(Bytes(p.labUtilityHandleID->text())));
    const std::optional<std::string> path = ConfigFileChooserFactory()()->saveFileName(
        this, QString::fromStdString(appPaths().AppPath), proposed);
    if (!path)
        return;
    p.ShowStatus(PanelMessage(kMsgWritingFile), false);
    const std::string text =
        ConfigFileText(ReadExportPanel(p, models9to11), models9to11, systemClock().localNow());
    const QString caption = ButtonCaption(p.cmdSaveConf);
    std::error_code error;
    if (!ReplaceFileAtomically(*path, text, kOwnerOnly) ||
        !std::filesystem::is_regular_file(*path, error)) {
        TrapError("FormCommunication", "DoSaveConfError", "cannot write " + *path);
        ShowConfirmOK(caption, PanelMessage(kMsgNotWritten));
        return;
    }
    p.ShowStatus(PanelMessage(kMsgSaved, {{"[SaveFilePath]", *path}})
                     .replace(QLatin1String("\r\n"), QLatin1String("\n")),
                 false);
    ShowConfirmOK(caption, QString::fromStdString(*path), DialogSign::Information);
}

void FormCommunication::LoadConf(bool models9to11) {
    UtilityConfigPanel& p = *frmUtilityUI;
    if (!AskYesNo(p.cmdLoadConf, kMsgImportQuestion))
        return;
    const std::optional<std::string> path = ConfigFileChooserFactory()()->openFileName(
        this, QString::fromStdString(appPaths().AppPath));
    if (!path)
        return;
    std::error_code error;
    const BoundedRead read = std::filesystem::is_regular_file(*path, error)
                                 ? ReadFileUpTo(*path, kMaxConfigFileBytes)
                                 : BoundedRead{};
    if (read.tooLarge) {
        RefuseImport(*this, *path + " is larger than 1 MB: not a configuration file",
                     "The file is larger than 1 MB and is not a configuration file; nothing was "
                     "imported.");
        return;
    }
    if (!read.content) {
        // A file gone since the dialog, a folder, or one the program may not read.
        RefuseImport(*this, *path + " cannot be read",
                     "The file " + *path + " cannot be read; nothing was imported.");
        return;
    }
    ReleaseStatus();
    p.ShowStatus(PanelMessage(kMsgReading), p.StatusIsRed());
    const ConfigFileImport file = ParseConfigFile(*read.content);
    const auto setText = [this](int config, int k32, const std::string& value) {
        if (!value.empty())
            SetPanelTextField(config, k32, value);
    };
    if (models9to11) {
        setText(2, 7, file.name);
        setText(1, 8, file.rackId);
        for (const auto& [encoded, first] : {std::pair{&file.adminCode, 0}, {&file.userCode, 2}}) {
            if (encoded->empty())
                continue;
            const QString code = Latin1(DecryptCodeText(*encoded, 2));
            p.txtUtilityK32[static_cast<std::size_t>(first)]->setText(code);
            p.txtUtilityK32[static_cast<std::size_t>(first + 1)]->setText(code);
        }
        p.chkUtilityK32->setChecked(file.syncCalendar == "enable");
        // The door sensor and the location stay as the handle reported them: this layout hides
        // both pairs, and its file does not decide them.
        setText(0, 6, file.zone);
        UtilityConfigPanel::TickPair(p.chkMC, 0);
        p.chkMC[0]->setEnabled(false);
        p.chkMC[1]->setEnabled(false);
        HideAdminCardBox(p);
    } else {
        UtilityConfigPanel::TickPair(p.chkDS, file.optDoorSensor == "enable" ? 1 : 0);
        setText(2, 7, file.name);
        UtilityConfigPanel::TickPair(p.chkHP, file.position == "rear" ? 1 : 0);
        setText(0, 6, file.zone);
        setText(1, 8, file.rackId);
        if (HasAdminCardOption(shell_.words.handle.HandleField[1])) {
            if (file.optMasterCard == "enable") {
                p.txtUtilityCardNo->show();
                p.txtUtilityCardNo->setEnabled(true);
                UtilityConfigPanel::TickPair(p.chkMC, 1);
                if (file.masterCard.size() != 8) {
                    p.txtUtilityCardNo->clear();
                } else if (const std::string card = ImportedCardNumber(file.masterCard);
                           !card.empty()) {
                    p.txtUtilityCardNo->setText(Latin1(card));
                    PlacedAdminCard = card;
                }
            } else {
                UtilityConfigPanel::TickPair(p.chkMC, 0);
                HideAdminCardBox(p);
            }
        } else {
            UtilityConfigPanel::TickPair(p.chkMC, 0);
            p.chkMC[0]->setEnabled(false);
            p.chkMC[1]->setEnabled(false);
            HideAdminCardBox(p);
        }
    }
    for (std::size_t i = 0; i < p.txtCardNoAssignment.size(); ++i) {
        PlacedCards[i] = ImportedCardNumber(file.userCards[i]);
        p.txtCardNoAssignment[i]->setText(Latin1(PlacedCards[i]));
    }
    p.ShowStatus(PanelMessage(kMsgImported), p.StatusIsRed());
}

} // namespace lokmar
