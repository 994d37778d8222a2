#pragma once

#include "ui/forms/Form.h"
#include "ui/systray/SysTrayBackend.h"

#include <QIcon>
#include <QPointer>

#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace lokmar {

// The program's icon in the notification area: tip, picture, balloon tips, the pop-up menu, and
// the icon's notifications as events. A form that is never shown; loading adds the icon and
// unloading removes it.
class frmSysTray : public Form {
    Q_OBJECT
public:
    explicit frmSysTray(std::unique_ptr<SysTrayBackend> backend = MakeDesktopSysTrayBackend());
    ~frmSysTray() override;

    // Text limits of the tip, the balloon text and the balloon title, in characters.
    static constexpr int TipLimitWithBalloons = 127;
    static constexpr int TipLimitWithoutBalloons = 63;
    static constexpr int BalloonTextLimit = 255;
    static constexpr int BalloonTitleLimit = 63;

    void ShowBalloonTip(const QString& Message, const QString& Title, int InfoFlags, int Timeout);
    QString ToolTip() const { return tip_; }
    void SetToolTip(const QString& tip);
    QIcon IconHandle() const { return icon_; }
    void SetIconHandle(const QIcon& icon);
    int AddMenuItem(const QString& Caption, const QString& Key, bool bDefault);
    void EnableMenuItem(int Index, bool Enabled);
    void RemoveMenuItem(int Index);
    int DefaultMenuIndex() const { return defaultMenuIndex_; }
    void SetDefaultMenuIndex(int index);
    void ShowMenu();
    // Whether the desktop has a notification area now; hiding into it needs one.
    bool TrayAvailable() const { return backend_->Available(); }

    // The menu items in order (their captions and tags), for the host and for inspection.
    QMenu* mnuPopup() const { return mnuPopup_; }
    QAction* mnuSysTray(int index) const;
    int menuItemCount() const { return static_cast<int>(items_.size()); }

    // Decodes a notification about the icon into the events below.
    void Notify(int code);

signals:
    void SysTrayMouseDown(int Button);
    void SysTrayMouseUp(int Button);
    void SysTrayMouseMove();
    void SysTrayDoubleClick(int Button);
    void MenuClick(int Index, const QString& Key);
    void BalloonShow();
    void BalloonHide();
    void BalloonTimeOut();
    void BalloonClicked();

protected:
    void Form_QueryUnload(bool& cancel) override;

private:
    bool IsValidMenuIndex(int index) const;
    void itemChosen(QAction* item);

    std::unique_ptr<SysTrayBackend> backend_;
    bool balloonSupport_;
    QString tip_;
    QIcon icon_;
    QMenu* mnuPopup_;
    std::vector<QAction*> items_;
    bool firstItemUsed_ = false;
    int defaultMenuIndex_ = 0;
    bool added_ = false;
};

} // namespace lokmar
