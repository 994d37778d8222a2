#include "ui/systray/SysTrayBackend.h"
#include "ui/systray/TrayBalloon.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace lokmar {
namespace {

class DesktopSysTrayBackend final : public SysTrayBackend {
public:
    DesktopSysTrayBackend() {
        QObject::connect(&icon_, &QSystemTrayIcon::activated,
                         [this](QSystemTrayIcon::ActivationReason reason) { activated(reason); });
        QObject::connect(&balloon_, &TrayBalloon::Shown,
                         [this] { notify(TrayNotify::BalloonShow); });
        QObject::connect(&balloon_, &TrayBalloon::Hidden,
                         [this] { notify(TrayNotify::BalloonHide); });
        QObject::connect(&balloon_, &TrayBalloon::TimedOut,
                         [this] { notify(TrayNotify::BalloonTimeOut); });
        QObject::connect(&balloon_, &TrayBalloon::Clicked,
                         [this] { notify(TrayNotify::BalloonUserClick); });
    }

    bool SupportsBalloons() const override { return true; }
    bool Available() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

    // The icon is shown once it has a picture (an icon without one is refused); shown, it joins
    // a notification area that appears later by itself.
    void Add(const QIcon& icon, const QString& tip) override {
        added_ = true;
        icon_.setToolTip(tip);
        SetIcon(icon);
    }
    void SetIcon(const QIcon& icon) override {
        icon_.setIcon(icon);
        if (added_ && !icon.isNull() && !icon_.isVisible())
            icon_.show();
    }
    void SetTip(const QString& tip) override { icon_.setToolTip(tip); }
    void ShowBalloon(const QString& title, const QString& text, int infoFlags,
                     int timeoutMs) override {
        balloon_.ShowMessage(title, text, infoFlags, timeoutMs, icon_.geometry());
    }
    void Delete() override {
        added_ = false;
        balloon_.Dismiss();
        icon_.hide();
    }
    void PopupMenu(QMenu& menu) override {
        menu.activateWindow();
        menu.popup(QCursor::pos());
    }

private:
    void activated(QSystemTrayIcon::ActivationReason reason) const {
        // The desktop reports whole clicks; the form expects the press and the release.
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            notify(TrayNotify::LeftDown);
            notify(TrayNotify::LeftUp);
            break;
        case QSystemTrayIcon::DoubleClick:
            notify(TrayNotify::LeftDoubleClick);
            break;
        case QSystemTrayIcon::Context:
            notify(TrayNotify::RightDown);
            notify(TrayNotify::RightUp);
            break;
        default:
            break;
        }
    }

    QSystemTrayIcon icon_;
    TrayBalloon balloon_;
    bool added_ = false;
};

} // namespace

std::unique_ptr<SysTrayBackend> MakeDesktopSysTrayBackend() {
    return std::make_unique<DesktopSysTrayBackend>();
}

} // namespace lokmar
