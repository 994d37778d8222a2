#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QMenu;

namespace lokmar {

// Notification codes, as the notification area reports them about the icon.
namespace TrayNotify {
inline constexpr int MouseMove = 0x200;
inline constexpr int LeftDown = 0x201;
inline constexpr int LeftUp = 0x202;
inline constexpr int LeftDoubleClick = 0x203;
inline constexpr int RightDown = 0x204;
inline constexpr int RightUp = 0x205;
inline constexpr int RightDoubleClick = 0x206;
inline constexpr int BalloonShow = 0x402;
inline constexpr int BalloonHide = 0x403;
inline constexpr int BalloonTimeOut = 0x404;
inline constexpr int BalloonUserClick = 0x405;
} // namespace TrayNotify

// The notification area as frmSysTray uses it. The desktop's tray is one implementation; a
// recording one stands in where no tray host runs (tests, offscreen).
class SysTrayBackend {
public:
    using Notifier = std::function<void(int code)>;

    virtual ~SysTrayBackend() = default;

    virtual bool SupportsBalloons() const = 0;
    // True while a notification area runs on the desktop. Without one (a bare X server, a
    // desktop without a tray) the icon waits for one to appear and nothing may hide into it.
    virtual bool Available() const = 0;
    virtual void Add(const QIcon& icon, const QString& tip) = 0;
    virtual void SetIcon(const QIcon& icon) = 0;
    virtual void SetTip(const QString& tip) = 0;
    // infoFlags: 0 none, 1 information, 2 warning, 3 error. A new balloon replaces the shown one.
    virtual void ShowBalloon(const QString& title, const QString& text, int infoFlags,
                             int timeoutMs) = 0;
    virtual void Delete() = 0;
    virtual void PopupMenu(QMenu& menu) = 0;

    // Where the backend reports what happened to the icon (codes of TrayNotify).
    void setNotifier(Notifier notifier) { notifier_ = std::move(notifier); }

protected:
    void notify(int code) const {
        if (notifier_) {
            notifier_(code);
        }
    }

private:
    Notifier notifier_;
};

// The desktop's notification area (QSystemTrayIcon) with the program's own balloon window, so a
// new balloon always replaces the previous one and its show, time-out and click are reported.
std::unique_ptr<SysTrayBackend> MakeDesktopSysTrayBackend();

// Records every call as a line; notifications are injected with Raise.
class RecordingSysTrayBackend final : public SysTrayBackend {
public:
    explicit RecordingSysTrayBackend(bool supportsBalloons = true, bool available = true)
        : supportsBalloons_(supportsBalloons), available_(std::make_shared<bool>(available)) {}

    bool SupportsBalloons() const override { return supportsBalloons_; }
    bool Available() const override { return *available_; }
    // Shared so a test can make a tray appear after the form took the backend.
    std::shared_ptr<bool> availability() const { return available_; }
    void Add(const QIcon& icon, const QString& tip) override;
    void SetIcon(const QIcon& icon) override;
    void SetTip(const QString& tip) override;
    void ShowBalloon(const QString& title, const QString& text, int infoFlags,
                     int timeoutMs) override;
    void Delete() override;
    void PopupMenu(QMenu& menu) override;

    void Raise(int code) const { notify(code); }
    // Shared so a test keeps reading it after the form that owned the backend is gone.
    std::shared_ptr<QStringList> calls() const { return calls_; }
    QMenu* poppedMenu() const { return popped_; }

private:
    bool supportsBalloons_;
    std::shared_ptr<bool> available_;
    std::shared_ptr<QStringList> calls_ = std::make_shared<QStringList>();
    QMenu* popped_ = nullptr;
};

} // namespace lokmar
