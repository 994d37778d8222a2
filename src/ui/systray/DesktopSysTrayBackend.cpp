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

    void Add(const QIcon& icon, const QString& tip) override {
        icon_.setIcon(icon);
        icon_.setToolTip(tip);
        icon_.show();
    }
    void SetIcon(const QIcon& icon) override { icon_.setIcon(icon); }
    void SetTip(const QString& tip) override { icon_.setToolTip(tip); }
    void ShowBalloon(const QString& title, const QString& text, int infoFlags,
                     int timeoutMs) override {
        balloon_.ShowMessage(title, text, infoFlags, timeoutMs, icon_.geometry());
    }
    void Delete() override {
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
};

} // namespace

std::unique_ptr<SysTrayBackend> MakeDesktopSysTrayBackend() {
    return std::make_unique<DesktopSysTrayBackend>();
}

} // namespace lokmar
