/*
 * Drives the yes/no and the one-button dialog as a user would and checks the answers, shared
 * arguments, layout and sign that result. A front-end such as ShowYesNo returns only once its
 * dialog has closed, so a test first starts a timer whose callback runs inside the dialog's event
 * loop and acts on it there. The outcome comes back through DialogArgs(), one shared object that
 * the answer tests fill with stale values beforehand. The layout tests create a form straight from
 * those arguments without a front-end, and the placement tests at the end are arithmetic with no
 * window.
 */
#include "UiTestSupport.h"

#include "ui/dialogs/ConfirmFrontEnds.h"
#include "ui/dialogs/DialogArgs.h"
#include "ui/dialogs/DialogPlacement.h"
#include "ui/dialogs/FormConfirmCLOSE.h"
#include "ui/dialogs/FormConfirmYESNO.h"
#include "ui/forms/Forms.h"
#include "ui/toolkit/FaceImages.h"
#include "ui/toolkit/ImageCatalog.h"
#include "ui/toolkit/Toolkit.h"
#include "ui/toolkit/UCTitleBar.h"
#include "ui/toolkit/UCtrlQVXButton.h"

#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QTimer>

#include <array>
#include <functional>
#include <optional>

namespace lokmar {
namespace {

// Mouse cases aim at this label inside the button, not at the button itself, so they pass only if
// a click on the caption reaches the button's action. Null if the button has no child of that
// name.
QWidget* captionOf(UCtrlQVXButton* button) {
    return button->findChild<QLabel*>(QStringLiteral("labQVXCaption"));
}

// Delivered straight to the target whatever has the focus, and handled before the call returns, so
// a dialog may already have reacted by the next line.
void pressKey(QWidget* target, int key, const QString& text) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &event);
}

void click(QWidget* part, Qt::MouseButton button) {
    test::sendMouse(part, QEvent::MouseButtonPress, button, {3, 3});
    test::sendMouse(part, QEvent::MouseButtonRelease, button, {3, 3});
}

// Runs a front-end and, once its dialog is up, does `act` to it; a second step (if the first
// left the dialog open) closes it with Esc so the test never hangs.
template <class Dialog>
void showAndAct(const std::function<void()>& frontEnd, const std::function<void(Dialog&)>& act) {
    // Queued before the front-end is called, because that call blocks until the dialog closes; the
    // callback can only run from the dialog's own event loop.
    QTimer::singleShot(0, [act] {
        auto* dialog = Forms::IfLoaded<Dialog>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
        act(*dialog);
        // Looked up anew instead of using `dialog`, which act may have closed and destroyed.
        if (auto* still = Forms::IfLoaded<Dialog>()) {
            pressKey(still, Qt::Key_Escape, QStringLiteral("\x1b"));
        }
    });
    frontEnd();
}

class ConfirmDialogs : public ::testing::Test {
protected:
    void SetUp() override { test::resetToolkitSettings(); }
    void TearDown() override {
        UnloadOtherForms(QString());
        // Widgets given to deleteLater wait for an event loop, and none runs between two tests;
        // delivering the deletions here keeps one test's forms out of the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Asks one question, lets act respond and returns the answer. The "stale" answer set first
    // makes an empty result meaningful: it can only come from the call having cleared the old one.
    QString askYesNo(const std::function<void(FormConfirmYESNO&)>& act) {
        DialogArgs().DialogAnswer = QStringLiteral("stale");
        showAndAct<FormConfirmYESNO>(
            [] { ShowYesNo(QStringLiteral("Exit"), QStringLiteral("Close the program?")); }, act);
        // While the dialog is up this option holds "P" (see
        // FrontEndsNameThemselvesAndEmptyTheFirstOption); it must be empty again once the
        // front-end returns.
        EXPECT_TRUE(DialogArgs().DialogOption[2].isEmpty());
        EXPECT_EQ(Forms::IfLoaded<FormConfirmYESNO>(), nullptr);
        return DialogArgs().DialogAnswer;
    }

    // The one-button counterpart of askYesNo, with the same stale answer to prove the clearing,
    // but no check that the form is unloaded.
    QString askClose(const std::function<void(FormConfirmCLOSE&)>& act) {
        DialogArgs().DialogAnswer = QStringLiteral("stale");
        showAndAct<FormConfirmCLOSE>(
            [] { ShowConfirmOK(QStringLiteral("Saved"), QStringLiteral("The file was saved.")); },
            act);
        EXPECT_TRUE(DialogArgs().DialogOption[2].isEmpty());
        return DialogArgs().DialogAnswer;
    }
};

// An empty answer means nothing was chosen. For "right on Yes" the click must be ignored: the
// dialog stays open, showAndAct closes it with Esc, and "stale" has become "". The close sign
// counts as No, whereas closing the window through the system gives no answer.
TEST_F(ConfirmDialogs, YesNoAnswersByButtonKeyAndMouse) {
    struct Case {
        const char* name;
        std::function<void(FormConfirmYESNO&)> act;
        const char* answer;
    };
    const std::vector<Case> cases{
        {"Enter on Yes", [](auto& d) { pressKey(d.Command1(), Qt::Key_Return, "\r"); }, "YES"},
        {"Enter on No", [](auto& d) { pressKey(d.Command2(), Qt::Key_Return, "\r"); }, "NO"},
        {"Enter on close", [](auto& d) { pressKey(d.cmdClose(), Qt::Key_Return, "\r"); }, "NO"},
        {"left on Yes", [](auto& d) { click(captionOf(d.Command1()), Qt::LeftButton); }, "YES"},
        {"left on No", [](auto& d) { click(captionOf(d.Command2()), Qt::LeftButton); }, "NO"},
        {"left on close", [](auto& d) { click(captionOf(d.cmdClose()), Qt::LeftButton); }, "NO"},
        {"right on Yes", [](auto& d) { click(captionOf(d.Command1()), Qt::RightButton); }, ""},
        {"Space on Yes", [](auto& d) { pressKey(d.Command1(), Qt::Key_Space, " "); }, ""},
        {"Esc", [](auto& d) { pressKey(d.Command1(), Qt::Key_Escape, "\x1b"); }, ""},
        {"system close", [](auto& d) { d.close(); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(askYesNo(c.act), QString::fromLatin1(c.answer));
    }
}

// Here the close sign and the title bar's image both answer CLOSE like the button; only a system
// close, or the Esc that follows an ignored right click, leaves the answer empty.
TEST_F(ConfirmDialogs, OneButtonDialogAnswersClose) {
    struct Case {
        const char* name;
        std::function<void(FormConfirmCLOSE&)> act;
        const char* answer;
    };
    const std::vector<Case> cases{
        {"Enter on Close", [](auto& d) { pressKey(d.Command1(), Qt::Key_Return, "\r"); }, "CLOSE"},
        {"left on Close", [](auto& d) { click(captionOf(d.Command1()), Qt::LeftButton); }, "CLOSE"},
        {"left on close sign", [](auto& d) { click(captionOf(d.cmdClose()), Qt::LeftButton); },
         "CLOSE"},
        {"title bar close image",
         [](auto& d) {
             // `template` is needed because d has a deduced type: without it the compiler would
             // read the < after findChild as a comparison.
             click(d.labFormTitle()->template findChild<QLabel*>(QStringLiteral("Image2")),
                   Qt::LeftButton);
         },
         "CLOSE"},
        {"right on Close", [](auto& d) { click(captionOf(d.Command1()), Qt::RightButton); }, ""},
        {"system close", [](auto& d) { d.close(); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(askClose(c.act), QString::fromLatin1(c.answer));
    }
}

TEST_F(ConfirmDialogs, FrontEndsNameThemselvesAndEmptyTheFirstOption) {
    struct Case {
        const char* frontEnd;
        std::function<void()> ask;
        std::function<bool()> dialogUp;
    };
    const std::vector<Case> cases{
        {"ShowYesNo", [] { ShowYesNo(QStringLiteral("Exit"), QStringLiteral("Close?")); },
         [] { return Forms::IfLoaded<FormConfirmYESNO>() != nullptr; }},
        {"ShowConfirmOK", [] { ShowConfirmOK(QStringLiteral("Saved"), QStringLiteral("Done.")); },
         [] { return Forms::IfLoaded<FormConfirmCLOSE>() != nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frontEnd);
        auto& args = DialogArgs();
        args.DialogAnswer = QStringLiteral("stale");
        // The first two options must be overwritten and the empty third one filled, while "kept"
        // in the fourth shows that the front-end leaves that one alone.
        args.DialogOption = {QStringLiteral("left over"), QStringLiteral("left over"), QString(),
                             QStringLiteral("kept")};
        std::array<QString, 4> seen;
        // A marker that is not empty, so that a callback that never read the answer fails the
        // check below.
        QString answerSeen = QStringLiteral("not seen");
        // Takes its copies while the dialog is open, as the third option is emptied again on
        // return. Capturing locals by reference works because c.ask() does not return before the
        // dialog is closed.
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(c.dialogUp());
            seen = DialogArgs().DialogOption;
            answerSeen = DialogArgs().DialogAnswer;
            // Reaches either dialog type through the modal widget, so one callback serves both
            // front-ends.
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            dialog->close();
        });
        c.ask();
        EXPECT_TRUE(seen[0].isEmpty()) << seen[0].toStdString();
        EXPECT_EQ(seen[1].toStdString(), c.frontEnd);
        EXPECT_EQ(seen[2].toStdString(), "P");
        EXPECT_EQ(seen[3].toStdString(), "kept");
        EXPECT_TRUE(answerSeen.isEmpty());
    }
}

TEST_F(ConfirmDialogs, TimersKeepTickingWhileADialogIsOpen) {
    int ticks = 0;
    QTimer timer;
    // Nothing but this callback closes the dialog, so ShowYesNo returning at all shows that ticks
    // arrive while it waits. Comparing with == makes the choice once, on the fifth tick, about 50
    // ms after the start.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (ticks == 5) {
            if (auto* dialog = Forms::IfLoaded<FormConfirmYESNO>()) {
                dialog->ChooseYes();
            }
        }
    });
    timer.start(10);
    ShowYesNo(QStringLiteral("Apply"), QStringLiteral("Write the changes?"));
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(DialogArgs().DialogAnswer, QStringLiteral("YES"));
}

TEST_F(ConfirmDialogs, YesNoSizesItselfToTheMessageLines) {
    // The message must be in place before the form is asked for, because the form takes its size
    // from it. Three lines separated by \r\n should give a label three lines high.
    DialogArgs().DialogMessage =
        QStringLiteral("First line\r\nA much longer second line of text\r\nThird");
    DialogArgs().DialogOption[2].clear();
    auto& dialog = Forms::Default<FormConfirmYESNO>();
    QLabel* message = dialog.Label1();
    const int lineHeight = message->fontMetrics().lineSpacing();
    // The bounds allow for small differences in font metrics: with a line spacing of 15 the height
    // may be 43 to 59, which rules out both two lines and four.
    EXPECT_GE(message->height(), 3 * lineHeight - 2);
    EXPECT_LT(message->height(), 4 * lineHeight);
    // The margins around the message are fixed: a label of 200 by 45 gives a dialog of 328 by 151.
    // Yes then ends at 156 and No starts at 164, exactly the middle.
    EXPECT_EQ(dialog.width(), message->width() + 128);
    EXPECT_EQ(dialog.height(), message->height() + 85 + 21);
    // Yes ends 8 pixels left of the middle, No starts 8 pixels after Yes; both end 14 pixels
    // above the bottom.
    EXPECT_EQ(dialog.Command1()->x() + dialog.Command1()->width(), dialog.width() / 2 - 8);
    EXPECT_EQ(dialog.Command2()->x() - (dialog.Command1()->x() + dialog.Command1()->width()), 8);
    EXPECT_EQ(dialog.Command1()->y() + dialog.Command1()->height(), dialog.height() - 14);
    // The close sign sits flush with the right end of the title.
    EXPECT_EQ(dialog.cmdClose()->x() + dialog.cmdClose()->width(),
              dialog.labFormTitle()->x() + dialog.labFormTitle()->width());
    EXPECT_EQ(dialog.Command1()->Caption(), QStringLiteral("Yes"));
    EXPECT_EQ(dialog.Command2()->Caption(), QStringLiteral("No"));
}

// Same principle with smaller margins: a message of 100 by 16 gives a dialog of 196 by 105.
TEST_F(ConfirmDialogs, OneButtonDialogSizesItselfToTheMessage) {
    DialogArgs().DialogMessage = QStringLiteral("Saved.");
    auto& dialog = Forms::Default<FormConfirmCLOSE>();
    EXPECT_EQ(dialog.width(), dialog.Label1()->width() + 96);
    EXPECT_EQ(dialog.height(), dialog.Label1()->height() + 68 + 21);
    EXPECT_EQ(dialog.Command1()->Caption(), QStringLiteral("Close"));
}

// Converted to one pixel format, as the expected pictures are, so that comparing two images
// depends on their pixels and not on how each was stored.
QImage shownPicture(const ConfirmDialog& dialog) {
    return dialog.Image1()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

// A report of success carries the information sign, a failure and every question the warning
// sign; the picture shown is the one the sign names, whatever the dialog showed before.
TEST_F(ConfirmDialogs, TheSignBesideTheMessageIsTheOneAskedFor) {
    const auto warning = images::DialogWarningSize;
    const QImage warningPicture =
        LoadPicture(ImagePath(QString::fromLatin1(images::DialogWarning.data(),
                                                  images::DialogWarning.size())),
                    QSize(warning.width, warning.height), images::FaceNormal)
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    // A null picture would differ from any sign shown, so the check that the information sign is
    // not the warning would pass without proving anything.
    ASSERT_FALSE(warningPicture.isNull()) << "the program folder holds no warning picture";

    struct Case {
        const char* what;
        std::function<void()> frontEnd;
        DialogSign sign;
    };
    // Success comes both before and after a failure, so a sign carried over from the previous call
    // is noticed in either direction. The failure and the question name no sign and thus also test
    // the default.
    const std::array<Case, 4> cases{{
        {"a success report",
         [] {
             ShowConfirmOK(QStringLiteral("Export"), QStringLiteral("/tmp/a.txt"), nullptr,
                           DialogSign::Information);
         },
         DialogSign::Information},
        {"a failure report",
         [] { ShowConfirmOK(QStringLiteral("Export"), QStringLiteral("Not written.")); },
         DialogSign::Warning},
        {"a success report again",
         [] {
             ShowConfirmOK(QStringLiteral("Export"), QStringLiteral("/tmp/b.txt"), nullptr,
                           DialogSign::Information);
         },
         DialogSign::Information},
        {"a question", [] { ShowYesNo(QStringLiteral("Exit"), QStringLiteral("Close?")); },
         DialogSign::Warning},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stays without a value if the callback found no dialog, which separates that failure from
        // a wrong sign.
        std::optional<DialogSign> shownSign;
        QImage picture;
        QSize pictureBox;
        QTimer::singleShot(0, [&] {
            // The one-button form is looked up first, so the question reads the right dialog only
            // if the form of the report before it was unloaded on return.
            ConfirmDialog* dialog = Forms::IfLoaded<FormConfirmCLOSE>();
            if (dialog == nullptr)
                dialog = Forms::IfLoaded<FormConfirmYESNO>();
            ASSERT_NE(dialog, nullptr);
            shownSign = dialog->sign();
            picture = shownPicture(*dialog);
            pictureBox = dialog->Image1()->size();
            pressKey(dialog, Qt::Key_Escape, QStringLiteral("\x1b"));
        });
        c.frontEnd();
        ASSERT_TRUE(shownSign.has_value()) << "no dialog came up";
        EXPECT_EQ(*shownSign, c.sign);
        ASSERT_FALSE(picture.isNull());
        // The picture's width is in device pixels and the label's in logical ones: 64 pixels at a
        // ratio of 2 need 32, and the 1 taken off allows for rounding.
        EXPECT_GE(pictureBox.width(), picture.width() / picture.devicePixelRatio() - 1);
        if (c.sign == DialogSign::Warning) {
            EXPECT_EQ(picture, warningPicture);
        } else {
            EXPECT_NE(picture, warningPicture);
            // The expected sign is drawn by the current style at its message box size and at the
            // shown picture's pixel ratio; at another size or ratio the images would not compare
            // equal.
            const int side = QApplication::style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
            const QImage information = QApplication::style()
                                           ->standardIcon(QStyle::SP_MessageBoxInformation)
                                           .pixmap(QSize(side, side), picture.devicePixelRatio())
                                           .toImage()
                                           .convertToFormat(QImage::Format_ARGB32);
            EXPECT_EQ(picture, information);
        }
    }
}

TEST(DialogPlacementRules, YesNoByOwnerWidthAndIdentity) {
    // One input is reused and a single field changes per step. On the screen, left is (28800 -
    // 6000) / 2 = 11400 and top (16200 - 2000) / 2 = 7100. In the configured box of 15360 by 10200
    // they are 4680 and 4100. The last step keeps the narrow owner, so only the identity brings
    // back 11400.
    PlacementInput in;
    in.dialogWidth = 6000;
    in.dialogHeight = 2000;
    in.screenWidth = 28800;
    in.screenHeight = 16200;
    in.ownerWidth = 7000;
    auto place = PlaceYesNo(in); // not wider than the owner: centred on the screen
    EXPECT_DOUBLE_EQ(place.left, 11400);
    EXPECT_DOUBLE_EQ(place.top, 7100);
    in.ownerWidth = 5000; // wider, utility identity: the box of the configured size at 0, 0
    place = PlaceYesNo(in);
    EXPECT_DOUBLE_EQ(place.left, (1024 * 15 - 6000) / 2.0);
    EXPECT_DOUBLE_EQ(place.top, (680 * 15 - 2000) / 2.0);
    in.optLiteModeNoDB = 0; // manager identity: the screen either way
    place = PlaceYesNo(in);
    EXPECT_DOUBLE_EQ(place.left, 11400);
}

TEST(DialogPlacementRules, OneButtonDialogCentresOverTheOwnersConfiguredBox) {
    PlacementInput in;
    in.dialogWidth = 4000;
    in.dialogHeight = 1800;
    in.ownerLeft = 1500;
    in.ownerTop = 900;
    const auto place = PlaceConfirmClose(in);
    // Checks the dialog's centre: half of the configured 15360 by 10200 is 7680 and 5100, added to
    // the owner's corner. That puts the centre at 9180, 6000 and so the dialog's corner at 7180,
    // 5100.
    EXPECT_DOUBLE_EQ(place.left + in.dialogWidth / 2, 1500 + 7680);
    EXPECT_DOUBLE_EQ(place.top + in.dialogHeight / 2, 900 + 5100);
}

} // namespace
} // namespace lokmar
