#pragma once

#include "app/panel/rules/ApplyBatch.h"
#include "app/panel/rules/CardJudgement.h"
#include "app/panel/rules/CardSlotVerdicts.h"
#include "app/panel/rules/FieldVerdicts.h"
#include "app/shell/MainWindow.h"
#include "app/widgets/WidgetControls.h"
#include "link/queue/CommandQueue.h"
#include "platform/CommControl.h"
#include "ui/dialogs/DialogSign.h"
#include "ui/forms/Form.h"

#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QFrame;
class QLabel;
class QListWidget;
class QTimer;

namespace lokmar {

class DebugFramePanel;
class LinkTimer;
class ListWidgetTraffic;
class LoadProgress;
class ReplyParser;
class BufferViewProxy;
class UtilityConfigPanel;
class PortDiscovery;
class PortScan;
class SerialConnectionControls;
class UCTitleBar;
class frmSysTray;
class ConfigFileChooser;
class SysTrayBackend;
struct AppSettings;
struct ShellState;

// The main window: in the utility identity the technician's window with the configuration
// panel, in the manager identity a small hidden status window reached through the tray icon.
// It owns the serial link's controls (MSComm1, TestCOM), the queue List2 and the timers:
// Timer1 port scan, Timer2 link, Timer3 card auto-assign, Timer4 indicators, TryTimer probe.
class FormCommunication : public Form, public MainWindow, public TraySink {
    Q_OBJECT
public:
    FormCommunication();
    ~FormCommunication() override;

    // MainWindowControls: the link engine addresses the window's controls by name.
    void setText(const std::string& control, const std::string& text) override;
    std::string text(const std::string& control) const override;
    void setForeColor(const std::string& control, ForeColor color) override;
    void setVisible(const std::string& control, bool visible) override;
    using QWidget::setVisible; // the window's own show/hide stays callable beside it
    void setEnabled(const std::string& control, bool enabled) override;
    bool isEnabled(const std::string& control) const override;
    void setValue(const std::string& control, int value) override;
    int value(const std::string& control) const override;
    void ClearUtilityData() override;
    void EnableUIInputs(bool bEnable) override;
    bool isClosing() const override;

    // TraySink: the link's pictures and balloons on the notification-area icon.
    void setPicture(Picture picture) override;
    void ShowBalloonTip(const std::string& message, const std::string& title, int flags,
                        int timeoutMs) override;

    bool SendDirectCmd(const std::string& Cmd, const std::string& RespTime);
    void ShowYesNo(const QString& title, const QString& message);
    void ShowConfirmOK(const QString& title, const QString& message,
                       DialogSign sign = DialogSign::Warning);
    // The service button: Cancel pauses the link and frees its port, Start opens that port
    // again and finds the handle anew.
    void ToggleServiceMode();
    void MinimizeWindow();
    void SetMainWindowHidden(bool hide);
    // The tray icon exists and the desktop has a notification area to hold it.
    bool TrayShown() const;
    void DoTrayMenuAction(int action);
    void ConfirmCloseApplication();
    // Every end the program itself starts: marks Restart.ini (stage 3 when RestartRequested,
    // else 2), in the manager identity raises the backup engine's Close flag and stops the
    // web server, starts the starter and unloads every form. Acts once per run.
    void ShutDwonApplication(bool bShutdown) override;
    // The firmware hand-over: asks, starts R5_FWUpgradeTools, then shuts down.
    void DocmdUtilityFirmwareUpgrade();
    void m_frmSysTray_MenuClick(int index, const QString& key);
    void m_frmSysTray_SysTrayMouseDown(int button);
    void m_frmSysTray_SysTrayDoubleClick(int button);
    void cmbModelList_Click(int position);
    void cmdInitialization_Action(); // the "Initialization Now" button: Enter or left release

    // Once, from the load: the port list and the emulation ring; then the door-sensor widgets
    // of the utility identity, or the manager's web server.
    void StartLocalServices();

    // Window-level values.
    bool ServicePaused = false;
    int ScanAllCOMPorts = 1;
    bool CardInputError = false;
    PanelFieldStates fieldStates;
    int HighlightedCardSlot = -1; // the card box auto-assign last pointed out, -1 none
    // The card the program itself put into each user card box and into the administrator card
    // box, presented at the handle (auto-assign) or read from a configuration file (Import);
    // empty: none. While a box still holds it, it is judged as a card from the handle.
    CardBoxes PlacedCards;
    std::string PlacedAdminCard;
    // Where the text of user card box `index`, or of the administrator card box (index 50),
    // comes from (CardRule.h).
    CardOrigin CardBoxOrigin(int index) const;
    // The card boxes beside the cards the handle holds (CardJudgement.h).
    PanelCardTexts PanelCards() const;
    // What the panel's cards come to: a refusal of a card Apply would write, and the held cards
    // the rule would refuse, which Apply leaves as they are.
    CardJudgement JudgePanelCards() const;

    // A refusal or failure on the status line in red that the indicator tick leaves standing
    // until the technician changes something on the panel; box (may be null) is kept red
    // meanwhile.
    void HoldStatus(const QString& text, QWidget* box);
    void ReleaseStatus();
    bool StatusHeld() const { return statusHeld_; }

    // The configuration panel: indicators and status line (Timer4).
    void Timer4_Timer();
    void ShowStatusMessage(int model);
    void CheckAndUpdateZoneTextRackTextIcon(int index, const std::string& text);
    void CheckAndUpdateNameTextRackTextIcon(int index, const std::string& text);
    void CheckAndUpdateAdminCardIcon();
    // The warning beside the card area's heading, for held user cards the rule would refuse.
    void CheckAndUpdateHeldCardWarnings();
    void CheckAndUpdateAdminCodeUserCodeIcon(int pair, const std::string& newCode,
                                             const std::string& confirmCode);
    int CheckAdminCardNo();
    bool CheckPasscodePair(int pair);
    // Apply, Cancel and discard.
    void DocmdUtilityApply();
    // Apply's batch for the handle `model` from the panel as it stands.
    ApplyBatch BuildApplyBatchNow(int model) const;
    // A refused batch: its message held on the status line, the box it names red; true then.
    bool HoldApplyRefusal(const ApplyBatch& batch);
    void DocmdUtilityCancel();
    void DocmdUtilityDiscardChange();
    // Card slots.
    void LayoutCardSlots();
    void EnterEditCardSlotMode(bool bEdit);
    void StartCardEdit();
    void ConfirmClearCardSlots();
    void ClearCardSlots();
    void DoUserCardSlotSetFocus(int index);
    void DoCardSlotSetFocus(int index);
    void ShowDuplicateCardWarning(const std::string& cardNo, int index);
    // The checks run when a box loses the focus to another control of this window; true
    // (Cancel) keeps the focus in the box.
    bool txtCardNoAssignment_Validate(int index);
    bool txtUtilityCardNo_Validate();
    // Presented-card auto-assign (Timer3).
    void SetAutoAddCard(bool bStop);
    void Timer3_Timer();
    void CheckCardExist(const std::string& presented);
    // The handle configuration file.
    void DoLoadConf();
    void DoSaveConf();

    // Controls the other parts of the program reach.
    UtilityConfigPanel* frmUtilityUI = nullptr;
    CommandQueue& List2() override { return queue_; }
    CommControl& MSComm1() override { return *msComm1_; }
    QWidget& asForm() override { return *this; }
    CommControl& TestCOM() { return *testCom_; }
    QTimer* Timer1 = nullptr;   // port scan
    QTimer* Timer2 = nullptr;   // link
    QTimer* Timer3 = nullptr;   // card auto-assign
    QTimer* Timer4 = nullptr;   // indicators
    QTimer* TryTimer = nullptr; // port probe
    QPointer<frmSysTray> m_frmSysTray;
    QListWidget* List1 = nullptr;
    DebugFramePanel* frmDEBUG = nullptr;
    SerialConnectionControls* serialControls = nullptr;
    PortDiscovery& portDiscovery();

protected:
    void Form_QueryUnload(bool& cancel) override;
    void Form_Unload() override;

private:
    void Form_Load();
    void BuildControls();
    void BuildStatusArea();
    void BuildDebugButtons();
    void LayoutManager();
    void LayoutUtility();
    void PlaceTitleBarButtons();
    void ShowManagerWithoutTray();
    void CreateSysTray();
    void SetInitialValues();
    void ShowPanelFramesOfModels9to11();
    void WireBufferView();
    void LoadHiddenForms();
    void LoadModelList();
    int Twips(int twips, bool vertical = false) const;

    const AppSettings& settings_;
    ShellState& shell_;
    WidgetControls controls_;
    CommandQueue queue_;
    std::unique_ptr<CommControl> msComm1_;
    std::unique_ptr<CommControl> testCom_;
    std::unique_ptr<PortScan> portScan_;

    UCTitleBar* FormTopBar = nullptr;
    QWidget* cmdMin = nullptr;
    QWidget* cmdClose = nullptr;
    QWidget* cmdService = nullptr;
    QWidget* cmdServiceView = nullptr;
    QWidget* cmdBufferView = nullptr;
    QLabel* labVersion = nullptr;
    QLabel* labAppVersion = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* labNotics = nullptr;
    QFrame* Frame1 = nullptr;
    QFrame* Shape1 = nullptr;
    QFrame* Shape2 = nullptr;
    QFrame* Shape3 = nullptr;
    std::array<QLabel*, 6> Image1{};

    // The link: the reply parser, the load progress and the link timer Timer2 forwards to.
    std::unique_ptr<ListWidgetTraffic> traffic_;
    std::unique_ptr<BufferViewProxy> bufferView_;
    std::unique_ptr<LoadProgress> progress_;
    std::unique_ptr<ReplyParser> parser_;
    std::unique_ptr<LinkTimer> linkTimer_;
    void BuildLink();
    void Timer2_Timer();
    void PauseService();
    void ResumeService();
    int pausedPort_ = 0; // the link's port the service pause freed, 0 none

    // The panel's editing: its buttons, focus checks and helpers.
    void WirePanelEditing();
    void OnFocusChanged(QWidget* old, QWidget* now);
    void SetPanelTextField(int configIndex, int k32Index, const std::string& value);
    void ReloadCodes(bool adminPair, bool userPair);
    void ReloadAdminCard();
    void ReloadFromHandle(); // the Cancel's reload
    void ShowReloading();
    bool RunReload(std::string_view procedure, const std::function<void()>& reload);
    void SetCardEditControls(bool bEdit);
    QWidget* OffendingBox(int box, int index) const;
    bool statusHeld_ = false;
    QPointer<QWidget> heldBox_;
    bool AskYesNo(QWidget* button, int message);
    void SaveConf(bool models9to11);
    void LoadConf(bool models9to11);
    QPointer<QWidget> refocusing_; // a refused box taking the focus back
};

// Where the main window's tray icon lives: the desktop's notification area unless a test puts a
// recording backend in its place.
std::function<std::unique_ptr<SysTrayBackend>()>& SysTrayBackendFactory();

} // namespace lokmar
