/*
 * Puts the program in the notification area and turns clicks there into window actions. Menu
 * clicks arrive by key in m_frmSysTray_MenuClick, which mostly hands a number to DoTrayMenuAction
 * to hide, show or ask to close. Hiding from code takes the same road through SetMainWindowHidden.
 * m_frmSysTray is tested before use because it is created only when optShowInSysTray is 1, and
 * TrayShown decides whether hiding is allowed.
 */
#include "app/window/FormCommunication.h"

#include "app/shell/ProblemReport.h"
#include "app/startup/StartFlags.h"
#include "app/window/WindowText.h"
#include "core/AppSettings.h"
#include "ui/systray/frmSysTray.h"

#include <QLabel>

namespace lokmar {

void FormCommunication::CreateSysTray() {
    m_frmSysTray = new frmSysTray(SysTrayBackendFactory()());
    // Captions are translated but keys are not: m_frmSysTray_MenuClick compares the keys, so a key
    // changed here must change there too.
    if (settings_.optEnableDEBUG_view == 1)
        m_frmSysTray->AddMenuItem(tr("&Debug View"), QStringLiteral("Debug View"), true);
    m_frmSysTray->AddMenuItem(tr("&Open"), QStringLiteral("Open"), true);
    m_frmSysTray->AddMenuItem(tr("&Exit"), QStringLiteral("Exit"), false);
    const QString name =
        Text(appIdentity().AppDisplayName) + " " + Text(appIdentity().AppModelCode);
    m_frmSysTray->SetToolTip(name);
    m_frmSysTray->SetIconHandle(windowIcon());
    connect(m_frmSysTray, &frmSysTray::MenuClick, this, &FormCommunication::m_frmSysTray_MenuClick);
    connect(m_frmSysTray, &frmSysTray::SysTrayMouseDown, this,
            &FormCommunication::m_frmSysTray_SysTrayMouseDown);
    connect(m_frmSysTray, &frmSysTray::SysTrayDoubleClick, this,
            &FormCommunication::m_frmSysTray_SysTrayDoubleClick);
    // The placeholder receives the display name together with the model code, the same text as the
    // tooltip.
    const QString balloon = Text(AppMsg(25)).replace(QLatin1String("[AppDisplayName]"), name);
    m_frmSysTray->ShowBalloonTip(balloon, QString(), 1, settings_.optSysIconTipsTimeOut);
    // Has no effect when no notification area is available; ShowManagerWithoutTray, called next by
    // Form_Load, then shows the window.
    SetMainWindowHidden(true);
}

// The manager lives in the notification area. On a desktop without one its window stays on the
// desktop instead, as the utility's does, so the user can find it and end it.
void FormCommunication::ShowManagerWithoutTray() {
    if (settings_.optLiteModeNoDB == 1 || settings_.optShowInSysTray != 1 || TrayShown())
        return;
    LogProblem("FormCommunication", "CreateSysTrayError",
               "This desktop has no notification area: the window of " +
                   appIdentity().AppDisplayName + " stays on the desktop instead of an icon.");
    show();
}

// The enum value is used directly as an index into Image1, so the two must keep the same order.
void FormCommunication::setPicture(Picture picture) {
    if (m_frmSysTray)
        m_frmSysTray->SetIconHandle(QIcon(Image1[static_cast<int>(picture)]->pixmap()));
}

void FormCommunication::ShowBalloonTip(const std::string& message, const std::string& title,
                                       int flags, int timeoutMs) {
    if (m_frmSysTray)
        m_frmSysTray->ShowBalloonTip(Text(message), Text(title), flags, timeoutMs);
}

// The index is ignored because the optional debug item shifts the positions. "Hide" is no menu
// item; it comes from SetMainWindowHidden. An unknown key does nothing.
void FormCommunication::m_frmSysTray_MenuClick(int index, const QString& key) {
    (void)index;
    if (key == QLatin1String("Debug View")) {
        DoTrayMenuAction(2);
    } else if (key == QLatin1String("Open")) {
        // Only the utility shows its window here; the manager leaves a mark through the cache ini
        // path and its window stays as it is.
        if (settings_.optLiteModeNoDB == 1)
            DoTrayMenuAction(2);
        else
            MarkOpenBrowserNow(appPaths().CacheIniPath);
    } else if (key == QLatin1String("Hide")) {
        DoTrayMenuAction(1);
    } else if (key == QLatin1String("Exit")) {
        DoTrayMenuAction(3);
    }
}

void FormCommunication::m_frmSysTray_SysTrayMouseDown(int button) {
    if (button == 2 && m_frmSysTray)
        m_frmSysTray->ShowMenu();
}

void FormCommunication::m_frmSysTray_SysTrayDoubleClick(int button) {
    (void)button;
}

// Action 3 can end the program inside the call, so nothing here may use the window after it.
void FormCommunication::DoTrayMenuAction(int action) {
    switch (action) {
    case 1:
        hide();
        break;
    case 2:
        show();
        break;
    case 3:
        ConfirmCloseApplication();
        break;
    default:
        break;
    }
}

// The setting alone is not enough: the icon object must exist and the desktop must offer a place
// for it at the moment of the call.
bool FormCommunication::TrayShown() const {
    return settings_.optShowInSysTray == 1 && m_frmSysTray && m_frmSysTray->TrayAvailable();
}

void FormCommunication::MinimizeWindow() {
    if (!TrayShown())
        showMinimized();
    else
        SetMainWindowHidden(true);
}

// Passing false does nothing; the window is brought back by action 2 of DoTrayMenuAction.
void FormCommunication::SetMainWindowHidden(bool hide) {
    // Without a notification area a hidden window could never be brought back.
    if (hide && TrayShown())
        m_frmSysTray_MenuClick(0, QStringLiteral("Hide"));
}

} // namespace lokmar
