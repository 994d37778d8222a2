// Cancel and discard: what the technician typed is thrown away and the panel shows again what
// the handle holds, as last read. Nothing is sent to the handle.
#include "app/panel/UtilityConfigPanel.h"
#include "app/panel/rules/PanelRules.h"
#include "app/shell/ShellState.h"
#include "app/widgets/PanelText.h"
#include "app/window/FormCommunication.h"
#include "core/ErrorTrap.h"
#include "core/InputValidation.h"
#include "link/engine/Text.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <stdexcept>

namespace lokmar {

namespace {

enum CancelMessage {
    kMsgCancelQuestion = 35,
    kMsgDiscarding = 36,
    kMsgDiscarded = 37,
};

// A field of the handle image is set when its trimmed text is neither empty nor the handle's
// mark for an unset field; nothing otherwise.
std::optional<std::string> SetField(const HandleBuffer& handle, int field) {
    std::string text = linktext::trimBlanks(handle.HandleField[static_cast<std::size_t>(field)]);
    if (text.empty() || text == "FFFFFFFFFFFFFFFF")
        return std::nullopt;
    return text;
}

} // namespace

void FormCommunication::SetPanelTextField(int configIndex, int k32Index, const std::string& value) {
    const QString text = Latin1(value);
    frmUtilityUI->txtUtilityConfig[static_cast<std::size_t>(configIndex)]->setText(text);
    if (k32Index >= 0)
        frmUtilityUI->txtUtilityK32[static_cast<std::size_t>(k32Index)]->setText(text);
}

void FormCommunication::ReloadCodes(bool adminPair, bool userPair) {
    UtilityConfigPanel& p = *frmUtilityUI;
    const std::optional<std::string> password = SetField(shell_.words.handle, 9);
    const bool stored = password && IsValidText(*password, Digits, 12, 12);
    const std::string& factory = shell_.link.FactoryDefaultCode;
    // (current box, new box, confirmation box, first character of the code in field 09)
    struct Pair {
        bool wanted;
        int current, fresh, confirmation;
        std::size_t offset;
    };
    for (const Pair& pair : {Pair{adminPair, 4, 0, 1, 0}, Pair{userPair, 5, 2, 3, 6}}) {
        if (!pair.wanted)
            continue;
        const std::string current = stored ? password->substr(pair.offset, 6) : factory;
        p.txtUtilityK32[static_cast<std::size_t>(pair.current)]->setText(Latin1(current));
        p.txtUtilityK32[static_cast<std::size_t>(pair.fresh)]->setText(stored ? QString()
                                                                              : Latin1(factory));
        p.txtUtilityK32[static_cast<std::size_t>(pair.confirmation)]->clear();
    }
}

void FormCommunication::ReloadAdminCard() {
    UtilityConfigPanel& p = *frmUtilityUI;
    const HandleBuffer& handle = shell_.words.handle;
    const bool option = HasAdminCardOption(handle.HandleField[1]);
    const bool modeOn = handle.AdminMode.rfind("01", 0) == 0;
    if (option && modeOn) {
        UtilityConfigPanel::TickPair(p.chkMC, 1);
        p.txtUtilityCardNo->setText(Latin1(AdminCardBoxText(handle.CardSlot[50])));
        p.txtUtilityCardNo->show();
        p.txtUtilityCardNo->setEnabled(true);
        return;
    }
    UtilityConfigPanel::TickPair(p.chkMC, 0);
    if (!option) {
        p.chkMC[0]->setEnabled(false);
        p.chkMC[1]->setEnabled(false);
    }
    p.txtUtilityCardNo->hide();
    p.txtUtilityCardNo->setEnabled(false);
    p.txtUtilityCardNo->clear();
}

void FormCommunication::ReloadFromHandle() {
    UtilityConfigPanel& p = *frmUtilityUI;
    const HandleBuffer& handle = shell_.words.handle;
    const bool k32 = IsModel9to11(shell_.words.panel.ModelIndex);
    UtilityConfigPanel::TickPair(p.chkDS, handle.SensorDetection == "01" ? 0 : 1);
    SetPanelTextField(2, k32 ? 7 : -1, SetField(handle, 4).value_or(""));
    // An unset location leaves the pair, and the model label, as they are.
    if (const auto location = SetField(handle, 5))
        UtilityConfigPanel::TickPair(p.chkHP, *location == "front" ? 0 : 1);
    SetPanelTextField(0, -1, SetField(handle, 6).value_or(""));
    SetPanelTextField(1, k32 ? 8 : -1, SetField(handle, 7).value_or(""));
    if (k32)
        ReloadCodes(true, true);
    ReloadAdminCard();
    // Card slots as the reply parser shows them: a card the handle holds stays in its box,
    // whatever its digits, so the next Apply does not wipe it.
    PlacedCards = {};
    PlacedAdminCard.clear();
    for (std::size_t i = 0; i < p.txtCardNoAssignment.size(); ++i)
        p.txtCardNoAssignment[i]->setText(Latin1(ShownCardNumber(handle.CardSlot[i])));
}

// Both operations begin with the question; on yes the status line says the panel is reloaded.
void FormCommunication::ShowReloading() {
    ReleaseStatus();
    frmUtilityUI->ShowStatus(PanelMessage(kMsgDiscarding), false);
    LinkWords& words = shell_.words;
    words.panel.ModelIndex = static_cast<std::int16_t>(ModelOfField01(words.handle.HandleField[1]));
}

// Done is claimed only for a reload that happened. A failure (the handle lost while the question
// was open leaves nothing to show again, and an emptied panel must not pass for the handle's
// settings) is logged and held on the status line in red; the boxes already reloaded stay.
bool FormCommunication::RunReload(std::string_view procedure, const std::function<void()>& reload) {
    try {
        if (linktext::trimBlanks(shell_.words.handle.HandleField[0]).empty())
            throw std::runtime_error("no handle image to reload: the handle is not connected");
        reload();
    } catch (const std::exception& error) {
        TrapError("FormCommunication", std::string(procedure) + "Error", error.what());
        HoldStatus(ErrorStatusText(procedure, error.what()), nullptr);
        return false;
    }
    frmUtilityUI->ShowStatus(PanelMessage(kMsgDiscarded), false);
    return true;
}

void FormCommunication::DocmdUtilityCancel() {
    UtilityConfigPanel& p = *frmUtilityUI;
    if (!AskYesNo(p.cmdUtilityCancel, kMsgCancelQuestion))
        return;
    if (Timer3->isActive()) {
        SetAutoAddCard(true);
        EnterEditCardSlotMode(false);
    }
    ShowReloading();
    RunReload("cmdUtilityCancel", [this] { ReloadFromHandle(); });
}

void FormCommunication::DocmdUtilityDiscardChange() {
    UtilityConfigPanel& p = *frmUtilityUI;
    if (!AskYesNo(p.cmdUtilityCancel, kMsgCancelQuestion))
        return;
    ShowReloading();
    const bool reloaded = RunReload("DocmdUtilityDiscardChange", [this] {
        const HandleBuffer& handle = shell_.words.handle;
        const bool k32 = IsModel9to11(shell_.words.panel.ModelIndex);
        const PanelFieldStates& s = fieldStates;
        if (s.NameState != 1)
            SetPanelTextField(2, k32 ? 7 : -1, SetField(handle, 4).value_or(""));
        if (s.ZoneState != 1)
            SetPanelTextField(0, -1, SetField(handle, 6).value_or(""));
        if (s.RackState != 1)
            SetPanelTextField(1, k32 ? 8 : -1, SetField(handle, 7).value_or(""));
        if (k32)
            ReloadCodes(s.AdminCodeState > 1, s.UserCodeState > 1);
        if (s.AdminCardState > 1)
            ReloadAdminCard();
    });
    // In card edit mode the indicators stay off until the mode ends; after a failure they stay
    // as the failure left them (off, after a lost handle).
    if (reloaded && !Timer4->isActive() && !p.Frame3[0]->isEnabled())
        Timer4->start();
}

} // namespace lokmar
