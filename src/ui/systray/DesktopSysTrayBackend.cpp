#include "ui/systray/SysTrayBackend.h"
#include "ui/systray/TrayBalloon.h"

#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <optional>
#include <utility>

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
    // A balloon never covers the icon's menu: while the menu is open the newest balloon waits
    // and shows once the menu has closed.
    void ShowBalloon(const QString& title, const QString& text, int infoFlags,
                     int timeoutMs) override {
        if (menu_ && menu_->isVisible()) {
            pending_ = Balloon{title, text, infoFlags, timeoutMs};
            return;
        }
        balloon_.ShowMessage(title, text, infoFlags, timeoutMs, icon_.geometry());
    }
    void Delete() override {
        added_ = false;
        balloon_.Dismiss();
        icon_.hide();
    }
    void PopupMenu(QMenu& menu) override {
        if (menu_ != &menu) {
            menu_ = &menu;
            QObject::connect(&menu, &QMenu::aboutToHide, &balloon_, [this] {
                // After the menu's own hiding, so the balloon does not see it still open.
                QTimer::singleShot(0, &balloon_, [this] { ShowPendingBalloon(); });
            });
        }
        balloon_.Dismiss();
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

    void ShowPendingBalloon() {
        if (!pending_ || (menu_ && menu_->isVisible()))
            return;
        const Balloon shown = *std::exchange(pending_, std::nullopt);
        if (added_)
            balloon_.ShowMessage(shown.title, shown.text, shown.infoFlags, shown.timeoutMs,
                                 icon_.geometry());
    }

    struct Balloon {
        QString title;
        QString text;
        int infoFlags = 0;
        int timeoutMs = 0;
    };

    QSystemTrayIcon icon_;
    TrayBalloon balloon_;
    bool added_ = false;
    QPointer<QMenu> menu_;
    std::optional<Balloon> pending_;
};

} // namespace

std::unique_ptr<SysTrayBackend> MakeDesktopSysTrayBackend() {
    return std::make_unique<DesktopSysTrayBackend>();
}

} // namespace lokmar
