/*
 * Checks the picture button through its public properties, its signals and the face file it shows.
 * Events go to the caption or face label, or as key presses to the button itself, and the fixture
 * logs each signal with the face shown at that moment. Other tests follow the enabled state
 * through the control, plain QWidget calls and a disabled container, and write properties to a bag
 * and read them back. Faces are named by a suffix, n for normal, mc for focused, mds for pressed
 * and d for disabled, and FaceState gives the state as a number.
 */
#include "UiTestSupport.h"

#include "core/AppSettings.h"
#include "ui/toolkit/ImageCatalog.h"
#include "ui/toolkit/Toolkit.h"
#include "ui/toolkit/UCtrlQVXButton.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

namespace lokmar {
namespace {

// Places one button with default properties in a shown host and records its signals from then on.
// The host owns the button, and log_ starts empty because each test gets its own fixture object.
class PictureButton : public ::testing::Test {
protected:
    void SetUp() override {
        test::resetToolkitSettings();
        host_ = std::make_unique<QWidget>();
        host_->resize(300, 100);
        button_ = new UCtrlQVXButton(host_.get());
        // The host has to be visible for the button to take the focus and for the isVisible checks
        // to mean something.
        host_->show();
        record();
    }

    QLabel* caption() const { return button_->findChild<QLabel*>(QStringLiteral("labQVXCaption")); }
    QLabel* face() const { return button_->findChild<QLabel*>(QStringLiteral("picQVXButton")); }

    // Logs every event with the face file shown when it was raised.
    void record() {
        // Reads the path when a signal arrives, not when it is connected, so the log tells which
        // face was already in place.
        auto name = [this] { return QFileInfo(button_->FacePath()).fileName(); };
        QObject::connect(button_, &UCtrlQVXButton::Click,
                         [this] { log_ << QStringLiteral("Click"); });
        QObject::connect(button_, &UCtrlQVXButton::KeyPress,
                         [this](short& key) { log_ << QStringLiteral("KeyPress %1").arg(key); });
        QObject::connect(button_, &UCtrlQVXButton::MouseDown,
                         [this, name](short& b, short&, float& x, float& y) {
                             log_ << QStringLiteral("MouseDown %1 %2").arg(b).arg(name());
                             // Keeps the coordinates of the latest press, which the log text
                             // leaves out.
                             lastX_ = x;
                             lastY_ = y;
                         });
        QObject::connect(button_, &UCtrlQVXButton::MouseUp,
                         [this, name](short& b, short&, float&, float&) {
                             log_ << QStringLiteral("MouseUp %1 %2").arg(b).arg(name());
                         });
    }

    void key(int qtKey, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
        // Sent directly to the button, so it arrives whether or not the button has the focus. The
        // call returns after handling, which is why the event can live on the stack.
        QApplication::sendEvent(button_, &press);
    }

    std::unique_ptr<QWidget> host_;
    UCtrlQVXButton* button_ = nullptr;
    QStringList log_;
    float lastX_ = 0;
    float lastY_ = 0;
};

TEST_F(PictureButton, FacePathsFollowStyleAndState) {
    // The valid styles are 0 to 9, the range for which the table is read here.
    for (short style = 0; style < 10; ++style) {
        const auto& design = images::FaceStyles[static_cast<std::size_t>(style)];
        const QString folder = QString::fromLatin1(design.folder.data(), design.folder.size());
        const QString base = QString::fromLatin1(design.baseName.data(), design.baseName.size());
        // Builds the path from the table entry. Style 3 with suffix n gives S3/BuClose20x21n.png,
        // while a single-image style such as 7 ignores the suffix and gives S7/ButtonWarning.png.
        auto expected = [&](const char* suffix) {
            return QStringLiteral(LOKMAR_PROGRAM_DIR "/Images/Sys/ButtonFace/") + folder + '/' +
                   base + (design.singleImage ? QString() : QString::fromLatin1(suffix)) + ".png";
        };
        SCOPED_TRACE(style);
        // An earlier round ends with the button disabled, and the first check expects the normal
        // face.
        button_->SetEnabled(true);
        button_->SetButtonStyleSet(style);
        EXPECT_EQ(button_->FacePath(), expected("n"));
        EXPECT_EQ(button_->size(), QSize(design.nominal.width, design.nominal.height));
        if (design.singleImage) {
            continue; // shows the control itself, without face part or caption
        }
        button_->setFocus();
        QApplication::processEvents();
        // Stops the test if the window system gives no focus, since the focused face checked next
        // could not appear.
        ASSERT_TRUE(button_->hasFocus());
        EXPECT_EQ(button_->FacePath(), expected("mc"));
        test::sendMouse(caption(), QEvent::MouseButtonPress, Qt::LeftButton, {5, 5});
        EXPECT_EQ(button_->FacePath(), expected("mds"));
        test::sendMouse(caption(), QEvent::MouseButtonRelease, Qt::LeftButton, {5, 5});
        // The release leads to the normal face, not back to the focused one seen before the press.
        EXPECT_EQ(button_->FacePath(), expected("n"));
        button_->SetEnabled(false);
        EXPECT_EQ(button_->FacePath(), expected("d"));
    }
}

TEST_F(PictureButton, PressAndReleaseShowTheirFaceBeforeTheEvent) {
    test::sendMouse(caption(), QEvent::MouseButtonPress, Qt::LeftButton, {4, 6});
    test::sendMouse(caption(), QEvent::MouseButtonRelease, Qt::LeftButton, {4, 6});
    // The names show the order: the press face is in place before MouseDown, and the normal face
    // before MouseUp. Click comes last.
    EXPECT_EQ(log_, (QStringList{"MouseDown 1 Button73x21mds.png", "MouseUp 1 Button73x21n.png",
                                 "Click"}));
    // The index of the last button used remains readable after the release.
    EXPECT_EQ(button_->MSButtonIndex(), 1);
    // At 15 twips to the pixel, the press at (4, 6) is reported as 60 and 90.
    EXPECT_FLOAT_EQ(lastX_, 4 * 15.0f) << "coordinates in twips within the part";
    EXPECT_FLOAT_EQ(lastY_, 6 * 15.0f);
}

TEST_F(PictureButton, DoubleClickIsOneClick) {
    test::sendDoubleClick(caption(), {4, 6});
    // The second press of the pair raises no MouseDown, and the release after it gives MouseUp
    // without another Click.
    EXPECT_EQ(log_, (QStringList{"MouseDown 1 Button73x21mds.png", "MouseUp 1 Button73x21n.png",
                                 "Click", "MouseUp 1 Button73x21n.png"}));
}

TEST_F(PictureButton, RightButtonGivesMouseEventsButNoClick) {
    // Sent to the face label this time, which reports the mouse just as the caption does. Button 2
    // is the right one.
    test::sendMouse(face(), QEvent::MouseButtonPress, Qt::RightButton, {2, 2});
    test::sendMouse(face(), QEvent::MouseButtonRelease, Qt::RightButton, {2, 2});
    EXPECT_EQ(log_, (QStringList{"MouseDown 2 Button73x21mds.png", "MouseUp 2 Button73x21n.png"}));
    EXPECT_EQ(button_->MSButtonIndex(), 2);
}

TEST_F(PictureButton, EnterAndSpaceRaiseKeyPressThenClickOtherKeysKeyPressOnly) {
    key(Qt::Key_Return, QStringLiteral("\r"));
    key(Qt::Key_Space, QStringLiteral(" "));
    key(Qt::Key_A, QStringLiteral("a"));
    key(Qt::Key_Left, QString()); // types nothing
    // KeyPress carries the character code: 13 for return, 32 for space, 97 for a. The arrow key
    // has no text and so leaves no entry, not even a KeyPress.
    EXPECT_EQ(log_, (QStringList{"KeyPress 13", "Click", "KeyPress 32", "Click", "KeyPress 97"}));
}

TEST_F(PictureButton, DisabledButtonRaisesNothing) {
    button_->SetEnabled(false);
    key(Qt::Key_Return, QStringLiteral("\r"));
    test::sendMouse(caption(), QEvent::MouseButtonPress, Qt::LeftButton, {4, 6});
    test::sendMouse(caption(), QEvent::MouseButtonRelease, Qt::LeftButton, {4, 6});
    EXPECT_TRUE(log_.isEmpty()) << log_.join(',').toStdString();
    EXPECT_TRUE(button_->FacePath().endsWith(QStringLiteral("Button73x21d.png")));
}

TEST_F(PictureButton, StyleOutsideTheTableIsIgnoredAndCloseStyleTakesItsSize) {
    // 10 is one past the last style and -1 one before the first. Both calls leave style 0 and its
    // size of 73 by 21 as they were.
    button_->SetButtonStyleSet(10);
    button_->SetButtonStyleSet(-1);
    EXPECT_EQ(button_->ButtonStyleSet(), 0);
    EXPECT_EQ(button_->size(), QSize(73, 21));
    button_->SetButtonStyleSet(3);
    EXPECT_EQ(button_->size(), QSize(20, 21));
    EXPECT_TRUE(button_->FacePath().endsWith(QStringLiteral("S3/BuClose20x21n.png")));
}

TEST_F(PictureButton, HostCannotStretchTheButton) {
    // The size belongs to the style, so a resize from outside is undone at once.
    button_->resize(200, 60);
    EXPECT_EQ(button_->size(), QSize(73, 21));
}

TEST_F(PictureButton, CaptionAndEnabledHaveTwoNamesForOneValue) {
    // Each value is set through one name and read through the other, so a second stored copy would
    // show up as a difference.
    button_->SetCaption(QStringLiteral("Apply"));
    EXPECT_EQ(button_->ButtonCaption(), QStringLiteral("Apply"));
    EXPECT_EQ(caption()->text(), QStringLiteral("Apply"));
    button_->SetButtonCaption(QStringLiteral("Cancel"));
    EXPECT_EQ(button_->Caption(), QStringLiteral("Cancel"));
    button_->SetEnabledButton(false);
    EXPECT_FALSE(button_->Enabled());
    button_->SetEnabled(true);
    EXPECT_TRUE(button_->EnabledButton());
}

TEST_F(PictureButton, DisabledWhileFocusedShowsDisabledThenNormalFace) {
    button_->setFocus();
    QApplication::processEvents();
    button_->SetEnabled(false);
    // State 1 is the disabled face, which takes precedence over the focus. Enabling again gives
    // state 0, the normal face, and not the focused one.
    EXPECT_EQ(button_->FaceState(), 1);
    button_->SetEnabled(true);
    EXPECT_EQ(button_->FaceState(), 0);
}

TEST_F(PictureButton, ButtonInADisabledContainerWorksAgainOnceTheContainerIsEnabled) {
    // Qt disables children along with their container. If the refresh by SetCaption took that
    // inherited state for the button's own, the button would stay disabled after the container is
    // enabled again.
    host_->setEnabled(false);
    button_->SetCaption(QStringLiteral("Apply")); // refreshes while the container is disabled
    EXPECT_TRUE(button_->Enabled()) << "the button's own state, not its container's";
    host_->setEnabled(true);
    EXPECT_EQ(button_->FaceState(), 0);
    test::sendMouse(caption(), QEvent::MouseButtonPress, Qt::LeftButton, {4, 6});
    test::sendMouse(caption(), QEvent::MouseButtonRelease, Qt::LeftButton, {4, 6});
    EXPECT_EQ(log_.count(QStringLiteral("Click")), 1) << log_.join(',').toStdString();
}

TEST_F(PictureButton, PlainWidgetEnablingSwitchesTheFaceAndTheEvents) {
    QWidget* widget = button_; // as a host holding only a QWidget* switches it
    // QWidget::setEnabled is not virtual, so a call through the base pointer runs no override of
    // the button. Its face and its Enabled value have to follow all the same.
    widget->setEnabled(false);
    EXPECT_EQ(button_->FaceState(), 1);
    EXPECT_FALSE(button_->Enabled());
    // The opposite mix: disabled through the control's own setter, enabled through the plain
    // widget. Neither way may leave a state behind that the other cannot undo.
    button_->SetEnabled(false);
    widget->setEnabled(true);
    EXPECT_EQ(button_->FaceState(), 0);
    EXPECT_TRUE(button_->EnabledButton());
    test::sendMouse(caption(), QEvent::MouseButtonPress, Qt::LeftButton, {4, 6});
    test::sendMouse(caption(), QEvent::MouseButtonRelease, Qt::LeftButton, {4, 6});
    EXPECT_EQ(log_.count(QStringLiteral("Click")), 1) << log_.join(',').toStdString();
}

TEST_F(PictureButton, NewCaptionWhilePressedKeepsThePressedFace) {
    test::sendMouse(caption(), QEvent::MouseButtonPress, Qt::LeftButton, {4, 6});
    button_->SetCaption(QStringLiteral("Busy"));
    // State 4 is the pressed face. A caption change redraws the button, but no release has come
    // yet, so the state must stay.
    EXPECT_EQ(button_->FaceState(), 4);
    EXPECT_TRUE(button_->FacePath().endsWith(QStringLiteral("Button73x21mds.png")));
}

TEST_F(PictureButton, WarningStyleShowsTheImageWithoutCaption) {
    button_->SetButtonStyleSet(7);
    // This style draws the control itself from one image, so both child labels are hidden and the
    // mask gives the button its shape.
    EXPECT_FALSE(caption()->isVisible());
    EXPECT_FALSE(face()->isVisible());
    EXPECT_TRUE(button_->FacePath().endsWith(QStringLiteral("S7/ButtonWarning.png")));
    EXPECT_FALSE(button_->mask().isEmpty()) << "the outline follows the drawn sign";
    EXPECT_LT(button_->mask().boundingRect().width() * button_->mask().boundingRect().height(),
              2 * button_->width() * button_->height());
}

TEST_F(PictureButton, MissingFaceFileGivesAPlainFaceOfTheNominalSize) {
    QTemporaryDir empty;
    // Pointed at an empty folder before the button is created, so that even its first face cannot
    // be loaded.
    appPaths().AppPath = empty.path().toStdString();
    auto* lonely = new UCtrlQVXButton(host_.get());
    EXPECT_EQ(lonely->size(), QSize(73, 21));
    lonely->SetButtonStyleSet(8);
    // The size comes from the style's table entry, here 20 by 20 for style 8, because there is no
    // image to measure.
    EXPECT_EQ(lonely->size(), QSize(20, 20));
    const auto* lonelyFace = lonely->findChild<QLabel*>(QStringLiteral("picQVXButton"));
    ASSERT_NE(lonelyFace, nullptr);
    EXPECT_FALSE(QFileInfo::exists(lonely->FacePath())) << "the face file is really missing";
    // The label still holds a picture, one made without the file, in the nominal size.
    EXPECT_FALSE(lonelyFace->pixmap().isNull());
    EXPECT_EQ(lonelyFace->pixmap().size(), QSize(20, 20));
}

TEST_F(PictureButton, PropertiesRoundTripAndDefaultsAreNotWritten) {
    PropertyBag fresh;
    button_->WriteProperties(fresh);
    EXPECT_TRUE(fresh.keys().isEmpty()) << fresh.keys().join(',').toStdString();

    button_->SetCaption(QStringLiteral("Save"));
    button_->SetButtonStyleSet(1);
    button_->SetForeColor(Qt::darkBlue);
    button_->SetCaptionTextAliagn(0);
    PropertyBag saved;
    button_->WriteProperties(saved);
    // Four setters give six keys, because the caption is saved as Caption and ButtonCaption and
    // the colour as ForeColor and CaptionForeColor. The comparison also fixes the order of the
    // keys.
    EXPECT_EQ(saved.keys(), (QStringList{"Caption", "ForeColor", "CaptionTextAliagn",
                                         "CaptionForeColor", "ButtonCaption", "ButtonStyleSet"}));

    UCtrlQVXButton restored(host_.get());
    restored.ReadProperties(saved);
    EXPECT_EQ(restored.Caption(), QStringLiteral("Save"));
    EXPECT_EQ(restored.ButtonStyleSet(), 1);
    // The size is not among the saved keys. It follows from restoring style 1, which is 97 by 21.
    EXPECT_EQ(restored.size(), QSize(97, 21));
    EXPECT_EQ(restored.ForeColor(), QColor(Qt::darkBlue));
    EXPECT_EQ(restored.CaptionTextAliagn(), 0);
}

TEST_F(PictureButton, RestoreTakesCaptionForeColorOverForeColor) {
    PropertyBag bag;
    // A saved bag normally holds the same colour under both keys. Two different ones reveal which
    // key wins.
    bag.set(QStringLiteral("ForeColor"), QColor(Qt::red));
    bag.set(QStringLiteral("CaptionForeColor"), QColor(Qt::darkGreen));
    button_->ReadProperties(bag);
    EXPECT_EQ(button_->ForeColor(), QColor(Qt::darkGreen));
}

TEST_F(PictureButton, UnreadableSavedValueEndsTheRestoreKeepingEarlierSteps) {
    PropertyBag bag;
    bag.set(QStringLiteral("Caption"), QStringLiteral("Kept"));
    bag.set(QStringLiteral("ToolTipText"), QStringLiteral("tip"));
    // 42 lies outside the styles 0 to 9. SetButtonStyleSet merely ignores such a number, but
    // during a restore it ends the reading at this step.
    bag.set(QStringLiteral("ButtonStyleSet"), 42);
    bag.set(QStringLiteral("ButtonCaption"), QStringLiteral("Never"));
    button_->ReadProperties(bag);
    // The tool tip is read before the style and is kept, while ButtonCaption comes after it and is
    // not applied. The order of the steps in ReadProperties decides what survives.
    EXPECT_EQ(button_->ToolTipText(), QStringLiteral("tip"));
    EXPECT_EQ(button_->ButtonStyleSet(), 0);
    EXPECT_NE(button_->ButtonCaption(), QStringLiteral("Never"));
}

} // namespace
} // namespace lokmar
