/*
 * Exercises the title bar inside a real top-level window: dragging, the close image's events and
 * pictures, the layout against the host's width, and saved properties. Mouse events are sent
 * straight to the bar or to its child labels, and the results are read from the window's position,
 * from logged signals and from the path of the picture shown. The toolkit settings are shared by
 * the whole program, so the fixture resets them before each test.
 */
#include "UiTestSupport.h"

#include "core/AppSettings.h"
#include "ui/toolkit/Toolkit.h"
#include "ui/toolkit/UCTitleBar.h"

#include <QFileInfo>
#include <QLabel>

#include <memory>

namespace lokmar {
namespace {

// Builds a shown, frameless 400 by 200 window with a bar in it. The window owns the bar as its
// child, so bar_ is a plain pointer that must not be deleted separately.
class TitleBar : public ::testing::Test {
protected:
    void SetUp() override {
        test::resetToolkitSettings();
        window_ = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
        window_->setGeometry(100, 100, 400, 200);
        bar_ = new UCTitleBar(window_.get());
        window_->show();
        // Lets the pending show and resize events arrive, so that the tests start from a laid-out
        // bar.
        QApplication::processEvents();
    }

    // The parts are found by object name, so renaming one in the control makes these lookups
    // return null.
    QLabel* closeImage() const { return bar_->findChild<QLabel*>(QStringLiteral("Image2")); }
    QLabel* title() const { return bar_->findChild<QLabel*>(QStringLiteral("labFormTitle")); }

    // Press at (40, 8) on the bar and move to (70, 18) with the given button held.
    QPoint drag(Qt::MouseButton button) {
        // The result is how far the window travelled, not where it ended, so several drags can
        // follow one another in a test.
        const QPoint before = window_->pos();
        test::sendMouse(bar_, QEvent::MouseButtonPress, button, {40, 8});
        test::sendMove(bar_, {70, 18}, button);
        test::sendMouse(bar_, QEvent::MouseButtonRelease, button, {70, 18});
        return window_->pos() - before;
    }

    std::unique_ptr<QWidget> window_;
    UCTitleBar* bar_ = nullptr;
};

TEST_F(TitleBar, DragMovesTheWindowOnlyWhenAllowed) {
    // The pointer goes from (40, 8) to (70, 18), a distance of 30 and 10, and the window follows
    // by the same amount.
    EXPECT_EQ(drag(Qt::LeftButton), QPoint(30, 10));
    EXPECT_EQ(drag(Qt::RightButton), QPoint(0, 0));
    appSettings().FormTitleMovable = 0;
    EXPECT_EQ(drag(Qt::LeftButton), QPoint(0, 0)) << "the setting is read at each move";
    // Dragging is allowed again first, so that the next refusal can come only from the disabled
    // bar.
    appSettings().FormTitleMovable = 1;
    bar_->SetEnabled(false);
    EXPECT_EQ(drag(Qt::LeftButton), QPoint(0, 0)) << "a disabled title does not drag";
}

TEST_F(TitleBar, DraggingByTheTitleMovesTheWindowToo) {
    const QPoint before = window_->pos();
    test::sendMouse(title(), QEvent::MouseButtonPress, Qt::LeftButton, {10, 5});
    test::sendMove(title(), {25, 5}, Qt::LeftButton);
    // From (10, 5) to (25, 5) is 15 across and 0 down. The title label covers part of the bar, so
    // a drag begun on it has to move the window as well.
    EXPECT_EQ(window_->pos() - before, QPoint(15, 0));
}

TEST_F(TitleBar, MaximisedWindowNeverMoves) {
    window_->showMaximized();
    QApplication::processEvents();
    // Whether the request is honoured depends on the platform, and without a maximised window the
    // check below would prove nothing.
    if (!window_->isMaximized()) {
        GTEST_SKIP() << "the platform cannot maximise";
    }
    EXPECT_EQ(drag(Qt::LeftButton), QPoint(0, 0));
}

TEST_F(TitleBar, CloseImageReportsPressAndReleaseWithItsPictures) {
    QStringList log;
    // Called inside the handlers, so the log holds the picture at the moment of the signal. This
    // shows that the picture changes before the signal is raised.
    auto shown = [this] { return QFileInfo(bar_->CloseImagePath()).fileName(); };
    QObject::connect(bar_, &UCTitleBar::MouseDown, [&](short& b, short&, float&, float&) {
        log << QStringLiteral("MouseDown %1 %2").arg(b).arg(shown());
    });
    QObject::connect(bar_, &UCTitleBar::MouseUp, [&](short& b, short&, float&, float&) {
        log << QStringLiteral("MouseUp %1 %2").arg(b).arg(shown());
    });
    QObject::connect(bar_, &UCTitleBar::Click, [&] { log << QStringLiteral("Click"); });
    EXPECT_TRUE(bar_->CloseImagePath().isEmpty()) << "built-in picture until a file is loaded";
    test::sendMouse(closeImage(), QEvent::MouseButtonPress, Qt::LeftButton, {5, 5});
    test::sendMouse(closeImage(), QEvent::MouseButtonRelease, Qt::LeftButton, {5, 5});
    // Button 1 is the left one. The release puts the normal picture back, then raises MouseUp and
    // last Click.
    EXPECT_EQ(log, (QStringList{"MouseDown 1 BuClose20x21mds.png", "MouseUp 1 BuClose20x21n.png",
                                "Click"}));
    EXPECT_TRUE(bar_->CloseImagePath().contains(QStringLiteral("/Images/Sys/TitleBar/")));
}

TEST_F(TitleBar, DoubleClickOnTheCloseImageIsOneClick) {
    QStringList log;
    QObject::connect(bar_, &UCTitleBar::MouseDown,
                     [&](short&, short&, float&, float&) { log << QStringLiteral("MouseDown"); });
    QObject::connect(bar_, &UCTitleBar::MouseUp,
                     [&](short&, short&, float&, float&) { log << QStringLiteral("MouseUp"); });
    QObject::connect(bar_, &UCTitleBar::Click, [&] { log << QStringLiteral("Click"); });
    // Qt delivers a double click as press, release, double-click and release. The third event
    // raises nothing here, and the last release gives MouseUp without a second Click.
    test::sendDoubleClick(closeImage(), {5, 5});
    EXPECT_EQ(log, (QStringList{"MouseDown", "MouseUp", "Click", "MouseUp"}));
    EXPECT_TRUE(bar_->CloseImagePath().endsWith(QStringLiteral("BuClose20x21n.png")));
}

TEST_F(TitleBar, DisabledCloseImageShowsItsPictureAndRaisesNothing) {
    int events = 0;
    QObject::connect(bar_, &UCTitleBar::MouseDown,
                     [&](short&, short&, float&, float&) { ++events; });
    QObject::connect(bar_, &UCTitleBar::Click, [&] { ++events; });
    // Switches the close image alone, and its picture changes at once without waiting for a mouse
    // event.
    bar_->SetEnableX(false);
    EXPECT_TRUE(bar_->CloseImagePath().endsWith(QStringLiteral("BuClose20x21d.png")));
    test::sendMouse(closeImage(), QEvent::MouseButtonPress, Qt::LeftButton, {5, 5});
    test::sendMouse(closeImage(), QEvent::MouseButtonRelease, Qt::LeftButton, {5, 5});
    EXPECT_EQ(events, 0);
}

TEST_F(TitleBar, DisabledTitleStillReportsCloseImageEvents) {
    int clicks = 0;
    QObject::connect(bar_, &UCTitleBar::Click, [&] { ++clicks; });
    // This switch stops dragging but not the close image, which has its own in SetEnableX, so a
    // window with a disabled title can still be closed from it.
    bar_->SetEnabled(false);
    test::sendMouse(closeImage(), QEvent::MouseButtonPress, Qt::LeftButton, {5, 5});
    test::sendMouse(closeImage(), QEvent::MouseButtonRelease, Qt::LeftButton, {5, 5});
    EXPECT_EQ(clicks, 1);
}

TEST_F(TitleBar, WidthFollowsTheHostWithoutAFrameWhateverItsBorderStyle) {
    window_->resize(400, 200); // 6000 twips
    QApplication::processEvents();
    EXPECT_EQ(bar_->width(), 400);
    bar_->SetHostBorderStyle(3);
    // The window is already 400 wide, and setting the same size sends no resize event. Going to
    // 401 and back makes the bar lay itself out with the new border style.
    window_->resize(401, 200);
    window_->resize(400, 200);
    QApplication::processEvents();
    EXPECT_EQ(bar_->width(), 400) << "a frameless window's inner width is its whole width";
    // The image stays flush with the right edge, so its left side moves with the bar's width.
    EXPECT_EQ(closeImage()->x(), bar_->width() - closeImage()->width());
    EXPECT_EQ(bar_->height(), 21) << "the host cannot change the bar's height";
}

TEST_F(TitleBar, FixedDialogBorderHostGetsABar90TwipsNarrowerThanItsOuterWidth) {
    QWidget host(nullptr, Qt::Window); // with a frame
    host.setGeometry(100, 100, 300, 200);
    host.show();
    QApplication::processEvents();
    const int frame = host.frameGeometry().width() - host.width();
    // The bar is 90 twips, or 6 pixels at 15 twips each, narrower than the outer width. With a
    // frame of more than 6 pixels it would stick out of the inner area, and without a frame this
    // case does not arise.
    if (frame <= 0 || frame > 6) {
        GTEST_SKIP() << "the platform's frame is " << frame << " pixels wide";
    }
    auto* bar = new UCTitleBar(&host);
    // Set before the resize below, so that the layout it triggers already uses this border style.
    bar->SetHostBorderStyle(3);
    bar->show();
    // The inner width is chosen so that frame and content make 400 pixels, which is 6000 twips.
    // The bar should then measure 6000 - 90 = 5910 twips, or 394 pixels.
    host.resize(400 - frame, 200);
    QApplication::processEvents();
    ASSERT_EQ(PixelsToTwipsX(host.frameGeometry().width()), 6000);
    EXPECT_EQ(PixelsToTwipsX(bar->width()), 5910);
    EXPECT_LE(bar->width(), host.width()) << "the bar ends within the window";
    auto* close = bar->findChild<QLabel*>(QStringLiteral("Image2"));
    EXPECT_EQ(close->x(), bar->width() - close->width());
}

TEST_F(TitleBar, NarrowBarGivesTheTitleTheWholeWidth) {
    bar_->resize(15, 40);
    // At 15 pixels there is no room to set the close image apart, so the title takes all 15
    // instead of a width reduced by the image. The height of 40 is refused in favour of 21.
    EXPECT_EQ(title()->width(), 15);
    EXPECT_EQ(bar_->height(), 21);
}

TEST_F(TitleBar, HostForcingAnotherHeightBeforeShowingStillGetsALaidOutBar) {
    QWidget host(nullptr, Qt::Window | Qt::FramelessWindowHint);
    host.resize(300, 200);
    auto* bar = new UCTitleBar(&host);
    // The height of 28 is asked for while the bar is still hidden. Putting it back to 21 must not
    // cost the layout, so the close image still has to end at x = 300.
    bar->setGeometry(0, 0, 300, 28);
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(bar->height(), 21);
    auto* close = bar->findChild<QLabel*>(QStringLiteral("Image2"));
    EXPECT_EQ(close->x() + close->width(), 300) << "the close image ends at the bar's edge";
}

TEST_F(TitleBar, CaptionFontDefaultsAndSavedProperties) {
    EXPECT_EQ(bar_->Caption(), QStringLiteral("UC Title Caption"));
    EXPECT_EQ(bar_->FontName(), QStringLiteral("Verdana"));
    EXPECT_TRUE(bar_->FontBold());
    EXPECT_EQ(bar_->FontSize(), 10);
    bar_->SetCaption(QStringLiteral("Database Initialization"));
    PropertyBag bag;
    bar_->WriteProperties(bag);
    EXPECT_EQ(bag.ReadProperty(QStringLiteral("Caption"), {}).toString(),
              QStringLiteral("Database Initialization"));
    // EnableX still has its default value, and defaults are left out of the bag.
    EXPECT_FALSE(bag.contains(QStringLiteral("EnableX")));
    // A local object with a parent is fine here: it is destroyed before the window and takes
    // itself off the parent's list of children.
    UCTitleBar restored(window_.get());
    restored.ReadProperties(bag);
    EXPECT_EQ(restored.Caption(), QStringLiteral("Database Initialization"));
}

} // namespace
} // namespace lokmar
