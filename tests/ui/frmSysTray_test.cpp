/*
 * Tests the tray icon's form against a recording backend, then the balloon window and the desktop
 * backend with real widgets. The form's calls end up as text lines such as "Delete" in a list the
 * test shares, while notification codes go the other way, from Raise on the backend to the form's
 * signals. Real balloons are looked up by object name among the application's top-level windows.
 * Forms are freed through deferred deletion, which the tests deliver by hand.
 */
#include "UiTestSupport.h"

#include "ui/forms/Forms.h"
#include "ui/forms/Waits.h"
#include "ui/systray/SysTrayBackend.h"
#include "ui/systray/TrayBalloon.h"
#include "ui/systray/frmSysTray.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

namespace lokmar {
namespace {

class SysTray : public ::testing::Test {
protected:
    // Builds a form on a new recording backend. The raw pointer and the call list are taken before
    // the move, because backend is null after it. A second call within a test points the members
    // at the new form and leaves the earlier one to the unloading in TearDown.
    frmSysTray* make(bool balloons = true) {
        auto backend = std::make_unique<RecordingSysTrayBackend>(balloons);
        backend_ = backend.get();
        calls_ = backend->calls();
        tray_ = new frmSysTray(std::move(backend));
        calls_->clear(); // the Add of the load is checked on its own
        return tray_;
    }
    void TearDown() override {
        UnloadOtherForms(QString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Each call makes a new icon, so a test that needs the very same icon twice has to keep the
    // returned one.
    QIcon coloured(Qt::GlobalColor color) {
        QPixmap picture(16, 16);
        picture.fill(color);
        return QIcon(picture);
    }

    RecordingSysTrayBackend* backend_ = nullptr;
    std::shared_ptr<QStringList> calls_;
    frmSysTray* tray_ = nullptr;
};

TEST_F(SysTray, LoadingAddsTheIconAndUnloadingRemovesIt) {
    auto backend = std::make_unique<RecordingSysTrayBackend>();
    // Holding a share of the list lets the test read it even after the form has been freed.
    auto calls = backend->calls();
    auto* tray = new frmSysTray(std::move(backend));
    ASSERT_EQ(calls->size(), 1);
    EXPECT_TRUE(calls->front().startsWith(QStringLiteral("Add|")));
    Forms::collection().unload(tray);
    EXPECT_EQ(calls->last(), QStringLiteral("Delete"));
    // Delivers the pending deletion, so that a second "Delete" sent while the form is being freed
    // would show up in the count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(calls->count(QStringLiteral("Delete")), 1) << "removed once, not again when freed";
}

TEST_F(SysTray, TextsAreCutToTheirFields) {
    make(true);
    tray_->SetToolTip(QString(200, 'a'));
    EXPECT_EQ(tray_->ToolTip().size(), 127);
    tray_->ShowBalloonTip(QString(300, 'm'), QString(100, 't'), 1, 3000);
    // The record has the title before the message, the reverse of the argument order. The
    // 100-character title is cut to 63 and the 300-character message to 255.
    EXPECT_EQ(calls_->last(),
              QStringLiteral("ShowBalloon|%1|%2|1|3000").arg(QString(63, 't'), QString(255, 'm')));
    // A null text still reaches the backend, as an empty tip, so an old tip can be taken away.
    tray_->SetToolTip(QString());
    EXPECT_EQ(calls_->last(), QStringLiteral("SetTip|"));

    // Without balloon support the tip's limit is lower: the same 200 characters are cut to 63, not
    // 127.
    make(false);
    tray_->SetToolTip(QString(200, 'a'));
    EXPECT_EQ(tray_->ToolTip().size(), 63);
}

TEST_F(SysTray, WithoutBalloonSupportBalloonsDoNothing) {
    make(false);
    tray_->ShowBalloonTip(QStringLiteral("news"), QString(), 1, 3000);
    // The list can be expected empty because make() has already cleared the Add of the load.
    EXPECT_TRUE(calls_->isEmpty());
}

TEST_F(SysTray, SameIconTwiceTellsTheShellOnce) {
    make();
    const QIcon red = coloured(Qt::red);
    tray_->SetIconHandle(red);
    tray_->SetIconHandle(red);
    tray_->SetIconHandle(coloured(Qt::green));
    // Three calls leave two records: red, then green. The repeated red is not passed on.
    EXPECT_EQ(calls_->filter(QStringLiteral("SetIcon|")).size(), 2);
}

TEST_F(SysTray, MenuItemsIndexesDefaultAndRemoval) {
    make();
    EXPECT_EQ(tray_->AddMenuItem(QStringLiteral("&Debug View"), QStringLiteral("Debug View"), true),
              0);
    EXPECT_EQ(tray_->AddMenuItem(QStringLiteral("&Open"), QStringLiteral("Open"), true), 1);
    EXPECT_EQ(tray_->AddMenuItem(QStringLiteral("&Exit"), QStringLiteral("Exit"), false), 2);
    // The last item added with true becomes the default: Debug View takes it at index 0, Open
    // takes it over at 1, and Exit, added with false, leaves it there.
    EXPECT_EQ(tray_->DefaultMenuIndex(), 1);
    tray_->ShowMenu();
    EXPECT_EQ(backend_->poppedMenu(), tray_->mnuPopup());
    // Bold type marks the default item, and just that one, in the menu that was popped up.
    EXPECT_TRUE(tray_->mnuSysTray(1)->font().bold());
    EXPECT_FALSE(tray_->mnuSysTray(0)->font().bold());

    // Index 7 lies outside the three items, so the default falls back to the first one.
    tray_->SetDefaultMenuIndex(7);
    EXPECT_EQ(tray_->DefaultMenuIndex(), 0);

    tray_->RemoveMenuItem(1);
    ASSERT_EQ(tray_->menuItemCount(), 2);
    // Removing the middle item moves Exit from index 2 to 1, and its key must move along with its
    // text.
    EXPECT_EQ(tray_->mnuSysTray(1)->text(), QStringLiteral("&Exit"));
    EXPECT_EQ(tray_->mnuSysTray(1)->data().toString(), QStringLiteral("Exit"));
    // Indexes past the end are ignored by both calls; the item count stays at 2.
    tray_->RemoveMenuItem(5);
    tray_->EnableMenuItem(9, false);
    EXPECT_EQ(tray_->menuItemCount(), 2);
}

TEST_F(SysTray, ChoosingAnItemRaisesMenuClickWithIndexAndKey) {
    make();
    tray_->AddMenuItem(QStringLiteral("&Open"), QStringLiteral("Open"), true);
    tray_->AddMenuItem(QStringLiteral("&Exit"), QStringLiteral("Exit"), false);
    QStringList clicks;
    QObject::connect(tray_, &frmSysTray::MenuClick, [&](int index, const QString& key) {
        clicks << QStringLiteral("%1 %2").arg(index).arg(key);
    });
    // trigger() acts like a user's click on the item, so the signal goes the same way as in the
    // open menu.
    tray_->mnuSysTray(1)->trigger();
    EXPECT_EQ(clicks, QStringList{QStringLiteral("1 Exit")});
}

TEST_F(SysTray, NotificationsBecomeEvents) {
    make();
    QStringList events;
    QObject::connect(tray_, &frmSysTray::SysTrayMouseDown,
                     [&](int b) { events << QStringLiteral("Down%1").arg(b); });
    QObject::connect(tray_, &frmSysTray::SysTrayMouseUp,
                     [&](int b) { events << QStringLiteral("Up%1").arg(b); });
    QObject::connect(tray_, &frmSysTray::SysTrayMouseMove,
                     [&] { events << QStringLiteral("Move"); });
    QObject::connect(tray_, &frmSysTray::SysTrayDoubleClick,
                     [&](int b) { events << QStringLiteral("Double%1").arg(b); });
    QObject::connect(tray_, &frmSysTray::BalloonShow, [&] { events << QStringLiteral("Show"); });
    QObject::connect(tray_, &frmSysTray::BalloonHide, [&] { events << QStringLiteral("Hide"); });
    QObject::connect(tray_, &frmSysTray::BalloonTimeOut,
                     [&] { events << QStringLiteral("TimeOut"); });
    QObject::connect(tray_, &frmSysTray::BalloonClicked,
                     [&] { events << QStringLiteral("Clicked"); });
    // The first eleven codes give the eleven expected events in the same order: 0x200 is Move,
    // 0x201 is Down1, and so on to 0x405 for Clicked. The last two, 0x207 and 0x401, must raise
    // nothing, which the comparison of the whole list proves.
    for (int code : {0x200, 0x201, 0x202, 0x203, 0x204, 0x205, 0x206, 0x402, 0x403, 0x404, 0x405,
                     0x207, 0x401}) {
        backend_->Raise(code);
    }
    EXPECT_EQ(events, (QStringList{"Move", "Down1", "Up1", "Double1", "Down2", "Up2", "Double2",
                                   "Show", "Hide", "TimeOut", "Clicked"}));
}

TEST(TrayBalloonWindow, NewMessageReplacesTheShownOne) {
    TrayBalloon balloon;
    int shown = 0;
    int timedOut = 0;
    QObject::connect(&balloon, &TrayBalloon::Shown, [&] { ++shown; });
    QObject::connect(&balloon, &TrayBalloon::TimedOut, [&] { ++timedOut; });
    balloon.ShowMessage(QString(), QStringLiteral("first"), 1, 1000, QRect());
    balloon.ShowMessage(QStringLiteral("Link"), QStringLiteral("second"), 1, 1000, QRect());
    int balloons = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The bool counts as 0 or 1. The visibility test is needed because topLevelWidgets also
        // lists hidden windows.
        balloons += window->objectName() == QStringLiteral("TrayBalloon") && window->isVisible();
    }
    EXPECT_EQ(balloons, 1);
    EXPECT_EQ(balloon.text(), QStringLiteral("second"));
    EXPECT_EQ(shown, 2);
    DelayMs(1500); // the time-out is 1000 ms
    // Both messages asked for 1000 ms and the wait lasts 1500 ms, so a timer left over from the
    // replaced message would have made this 2.
    EXPECT_EQ(timedOut, 1);
    EXPECT_FALSE(balloon.isVisible());
}

// Finds the visible balloon without access to the backend's own object; returns null when none is
// showing.
QWidget* ShownBalloon() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QStringLiteral("TrayBalloon") && window->isVisible())
            return window;
    }
    return nullptr;
}

// The desktop's balloon and the icon's menu: a balloon never stands over the open menu.
TEST(DesktopTray, ABalloonNeverCoversTheMenu) {
    const auto backend = MakeDesktopSysTrayBackend();
    backend->Add(QIcon(QPixmap(16, 16)), QStringLiteral("tip"));
    QMenu menu;
    menu.addAction(QStringLiteral("&Open"));
    // A time-out of 60000 ms is far longer than the test, so a balloon that disappears below was
    // taken away and did not simply run out.
    backend->ShowBalloon(QStringLiteral("Loading"), QStringLiteral("first"), 1, 60000);
    ASSERT_NE(ShownBalloon(), nullptr);

    backend->PopupMenu(menu); // the menu opens over a balloon: the balloon goes
    // PopupMenu has to return while the menu is still open; the checks up to menu.hide() depend on
    // that.
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(ShownBalloon(), nullptr);
    backend->ShowBalloon(QStringLiteral("Loading"), QStringLiteral("second"), 1, 60000);
    backend->ShowBalloon(QStringLiteral("Loading"), QStringLiteral("third"), 1, 60000);
    EXPECT_EQ(ShownBalloon(), nullptr) << "a balloon while the menu is open waits";

    menu.hide(); // the newest waiting balloon follows the menu
    QWidget* balloon = nullptr;
    // The assignment inside the condition is intended: it keeps the balloon for the checks below.
    // The balloon may come a little after the menu closes, so the loop looks every 20 ms for up to
    // 5000 ms, and DelayMs lets events through meanwhile.
    for (int waited = 0; waited < 5000 && !(balloon = ShownBalloon()); waited += 20)
        DelayMs(20);
    ASSERT_NE(balloon, nullptr);
    // The cast rests on the object name alone, so no other kind of widget may be called
    // "TrayBalloon". The second message was dropped in favour of the third.
    EXPECT_EQ(static_cast<TrayBalloon*>(balloon)->text(), QStringLiteral("third"));
    backend->Delete();
}

} // namespace
} // namespace lokmar
