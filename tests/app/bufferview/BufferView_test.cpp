/*
 * Drives the buffer view window and the debug frame panel through their own click methods and
 * checks the list rows, queued commands, message boxes and trapped error tags. The fixture points
 * the global settings, paths, model table and wiring at its own words, command queue and traffic
 * lines. A test therefore sets up state in words_ or in the widgets and reads the result from
 * queue_ or the lists. The window is loaded by the first View() call, so whatever its load reads
 * has to be set before that.
 */
#include "app/bufferview/RecordedMessages.h"
#include "app/manager/FormDBControl.h"
#include "app/window/DebugFramePanel.h"
#include "core/AppSettings.h"
#include "core/ErrorTrap.h"
#include "link/fieldengine/BufferViewRows.h"
#include "link/fieldengine/EngineeringCommands.h"
#include "ui/forms/FormState.h"
#include "ui/forms/Forms.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace lokmar {
namespace {

QApplication& QtApp() {
    // QApplication keeps a reference to argc and the argv pointer, so both have to live as long as
    // the application object.
    static int argc = 1;
    static char name[] = "app_bufferview_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: windows freed later than static objects must still find it.
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// Hooks that keep each frame the debug frame sends, with its waiting time, instead of queueing it.
DebugFrameHooks RecordingHooks(std::vector<std::pair<std::string, std::string>>& sent) {
    DebugFrameHooks hooks;
    hooks.sendDirectCmd = [&sent](const std::string& cmd, const std::string& wait) {
        sent.emplace_back(cmd, wait);
        return true;
    };
    return hooks;
}

// Gives each test a temporary program folder and freshly reset globals. The window and the wiring
// refer to members of the fixture, which fixes the order of the teardown: window first, then
// wiring, then the members themselves.
class BufferViewWindow : public ::testing::Test {
protected:
    void SetUp() override {
        QtApp();
        std::filesystem::create_directories(folder_ / "Data");
        // The settings, paths, model table and wiring are global and outlive a test, so each is
        // reset before its values are set.
        appSettings() = {};
        appSettings().optLiteModeNoDB = 1;
        appSettings().MaxCardAddress = 54;
        appPaths() = {};
        appPaths().AppPath = folder_.string();
        appPaths().SettingIniPath = (folder_ / "Setting.ini").string();
        appPaths().DBConnectIniPath = (folder_ / "Data" / "DBConnect.ini").string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the window loads. The keys of a model begin with its index as one character: 1 for model
        // 1, A for model 10.
        std::ofstream(appPaths().SettingIniPath)
            << "[AppModel]\n1=TK-Standard\n1Parameter2=1E0A000A\n1Reader_type=MiFARE\n"
            << "AParameter1=320A000A\nAParameter2=1E0A000A\nAReader_type=Proximity+\n";
        modelTable() = {};
        modelTable().ModelName[1] = "TK-Standard";
        modelTable().ModelName[10] = "Panel";
        bufferViewWiring() = {};
        bufferViewWiring().words = &words_;
        bufferViewWiring().queue = &queue_;
        bufferViewWiring().trafficLines = [this] { return traffic_; };
        // A window left loaded by earlier code would still show the old settings. Dropping it
        // makes the first View() load with the ones above.
        Forms::Unload<FormDBControl>();
    }
    void TearDown() override {
        Forms::Unload<FormDBControl>();
        // No event loop runs between tests, so deletions put off by deleteLater are delivered
        // here, while the wiring and the members it points to still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bufferViewWiring() = {};
        std::filesystem::remove_all(folder_);
    }

    // Loads the window when none is loaded, so a call after close() returns a new object. Pointers
    // obtained through Child belong to the old one and must not be kept across a close.
    static FormDBControl& View() { return Forms::Default<FormDBControl>(); }
    template <class W> static W* Child(const char* name) {
        return View().findChild<W*>(QString::fromLatin1(name));
    }
    // The index in the result is the row of the list, which for the value list is the field
    // number: row 9 is the password field.
    static std::vector<std::string> Rows(const char* list) {
        std::vector<std::string> rows;
        auto* widget = Child<QListWidget>(list);
        for (int i = 0; i < widget->count(); ++i) {
            rows.push_back(widget->item(i)->text().toStdString());
        }
        return rows;
    }
    // setChecked emits no clicked signal, so the handler is called by hand to refill the lists in
    // the chosen view.
    static void SetRaw(bool raw) {
        Child<QCheckBox>("Check37")->setChecked(raw);
        View().Check37_Click();
    }
    // Returns the file byte for byte, with its CR LF line ends, or "" when there is no export yet.
    std::string ExportFile() const {
        std::ifstream in(folder_ / "DEBUG_IOLIST.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Records every OK box the window opens and closes it at once.
    std::vector<std::string>& RecordMessages() {
        // Each call adds one more connection, so a second call on the same window would record
        // every message twice. A window loaded after a close needs a call of its own.
        test::RecordMessages(View(), messages_);
        return messages_;
    }

    std::vector<std::string> messages_;
    // The process id and the test name keep parallel runs and successive tests out of each other's
    // folders.
    std::filesystem::path folder_ =
        std::filesystem::temp_directory_path() /
        ("bufferview_" + std::to_string(::getpid()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    LinkWords words_;
    CommandQueue queue_;
    std::vector<std::string> traffic_;
};

TEST_F(BufferViewWindow, EmptyImageInTheRawAndDecodedViews) {
    EXPECT_EQ(View().windowTitle(), "Buffer View (DEBUG mode)");
    EXPECT_TRUE(View().isHidden());
    SetRaw(true);
    auto labels = Rows("List5(6)");
    auto values = Rows("List5(4)");
    // The checks below index up to row 19, so a shorter list has to end the test here.
    ASSERT_EQ(values.size(), 20u);
    EXPECT_EQ(labels[1], "01) Antena/Admin./model");
    EXPECT_EQ(values[0], "");
    EXPECT_EQ(values[11], std::string(25, '-'));
    EXPECT_EQ(values[15], ",,,,,");
    EXPECT_EQ(values[16], "00");
    EXPECT_EQ(values[17], "-");
    EXPECT_EQ(values[18], "-");
    EXPECT_EQ(values[19], "");
    const auto cards = Rows("List5(5)");
    // MaxCardAddress is 54 and the addresses start at 00, which makes 55 rows.
    ASSERT_EQ(cards.size(), 55u);
    EXPECT_EQ(cards[7], "07) ");

    // The same empty image read through the decoded view: row 16, "00" in the raw view, becomes
    // "enable", and the blank row 1 gets a type name.
    SetRaw(false);
    labels = Rows("List5(6)");
    values = Rows("List5(4)");
    EXPECT_EQ(labels[1], "01) Antena type");
    EXPECT_EQ(values[1], "MiFARE");
    EXPECT_EQ(values[12], "Normal Open");
    EXPECT_EQ(values[14], "unavailable");
    EXPECT_EQ(values[15], "disabled");
    EXPECT_EQ(values[16], "enable");
}

TEST_F(BufferViewWindow, Field01OfAPanelModelAndTheMaskedPassword) {
    // The last character carries the model: ':' is 0x3A, ten above '0' (0x30), so it stands for
    // model 10, the Panel entry. The decoded view shows 10 in row 19 and that model's first
    // parameter in row 17, while the raw view shows the ':' itself.
    words_.handle.HandleField[1] = "11:";
    words_.handle.HandleField[9] = "58203716";
    modelTable().ModelParameter1[10] = "320A000A";
    SetRaw(false);
    auto values = Rows("List5(4)");
    EXPECT_EQ(values[1], "Proximity");
    EXPECT_EQ(values[14], "available");
    EXPECT_EQ(values[19], "10");
    EXPECT_EQ(values[17], "320A000A");
    EXPECT_EQ(values[9], "********");
    View().List5_Click(4, 9);
    EXPECT_EQ(Child<QLineEdit>("Text4")->text(), ""); // the mask never becomes a value
    EXPECT_EQ(Child<QLabel>("Label7(0)")->text(), "09) Password");

    SetRaw(true);
    values = Rows("List5(4)");
    EXPECT_EQ(values[1], "11:");
    EXPECT_EQ(values[14], "1");
    EXPECT_EQ(values[19], ":");
    EXPECT_EQ(values[9], "********");
    // The mask has to hold for rows written from outside as well, not just when the window fills
    // the list itself.
    View().setValueRow(9, "12345678"); // as the reply parser writes it
    EXPECT_EQ(Rows("List5(4)")[9], "********");
    View().List5_Click(4, 1);
    EXPECT_EQ(Child<QLineEdit>("Text4")->text(), "11:");
}

// Clicking the password row leaves Text4 empty, so neither write button has a typed password to
// send. Both must refuse with a message instead of sending the mask or a blank password.
TEST_F(BufferViewWindow, TheMaskedPasswordRowIsNeverWrittenBack) {
    words_.handle.HandleField[9] = "58203716";
    const auto& messages = RecordMessages();
    for (const bool raw : {false, true}) {
        SetRaw(raw);
        Child<QListWidget>("List5(4)")->setCurrentRow(9);
        View().List5_Click(4, 9);
        View().Command5_Click(12); // Write (Selected)
        View().Command5_Click(6);  // Write then read (Selected)
        EXPECT_TRUE(queue_.empty()) << raw;
    }
    // Two views times two buttons make four refusals.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], UntypedPasswordMessage);

    // Row 9 is still current from the loop, so the typed text goes to the password field. Its
    // eight digits are padded with eight blanks (<20>) to sixteen characters, and the frame that
    // reads field 09 back is queued after the write.
    Child<QLineEdit>("Text4")->setText("11112222"); // a password typed on purpose
    View().Command5_Click(6);
    EXPECT_EQ(queue_.items(),
              (std::deque<std::string>{
                  "T0400:<11><02>61090911112222<20><20><20><20><20><20><20><20><03><0D><0A>",
                  "T0400:<11><02>710109<03><0D><0A>"}));
}

// Line n of the traffic becomes key n under [DEBUG]. The second export is shorter than the first,
// so keys 3 and 4 would survive if the file were merged with the old one instead of being
// replaced.
TEST_F(BufferViewWindow, ExportHoldsNumberedLinesAndAShorterExportLeavesNoOldKeys) {
    traffic_ = {"line 0", "line 1", "line 2", "line 3", "line 4"};
    View().Command3_Click();
    EXPECT_EQ(ExportFile(),
              "[DEBUG]\r\n0=line 0\r\n1=line 1\r\n2=line 2\r\n3=line 3\r\n4=line 4\r\n");
    traffic_ = {"new 0", "new 1", "new 2"};
    View().Command3_Click();
    const std::string second = ExportFile();
    EXPECT_EQ(second, "[DEBUG]\r\n0=new 0\r\n1=new 1\r\n2=new 2\r\n");
    EXPECT_EQ(second.find("3="), std::string::npos);
}

TEST_F(BufferViewWindow, ClosedWindowComesBackFreshOnItsNextUse) {
    // This pointer is good only until close() below; after that the window is reached through
    // View() again.
    FormDBControl* first = &View();
    EXPECT_EQ(FormState()(FormStateIndex::FormDBControl), FormLoaded);
    EXPECT_TRUE(first->Timer2()->isActive());
    EXPECT_FALSE(first->Timer1()->isActive());
    EXPECT_EQ(first->Timer1()->interval(), 1000);
    // Just the slots 1 and 10 of the model table have names, so two entries appear. Slot 10 is
    // listed under the letter A.
    EXPECT_EQ(Child<QComboBox>("cmbModelList")->count(), 2);
    EXPECT_EQ(Child<QComboBox>("cmbModelList")->itemText(1), "A) Panel");
    View().setCardRow(3, "03) 12345678");

    first->close();
    EXPECT_EQ(FormState()(FormStateIndex::FormDBControl), FormUnloaded);
    EXPECT_EQ(Forms::IfLoaded<FormDBControl>(), nullptr);

    BufferViewProxy proxy; // a list write of the reply parser brings it back
    // The write itself triggers the load. Its value must land after the load has filled the lists,
    // or row 0 would come up empty.
    proxy.setValueRow(0, "LMID-0001A2B3C4D");
    FormDBControl& again = View();
    EXPECT_EQ(FormState()(FormStateIndex::FormDBControl), FormLoaded);
    EXPECT_TRUE(again.Timer2()->isActive());
    // The card row set before the close is gone, which shows that this is a new window and not the
    // old one shown again.
    EXPECT_EQ(Rows("List5(5)")[3], "03) ");
    EXPECT_EQ(Rows("List5(4)")[0], "LMID-0001A2B3C4D");
    EXPECT_EQ(Child<QComboBox>("cmbModelList")->count(), 2);
}

TEST_F(BufferViewWindow, TheClosingTickStillStoresAFinishedReadThenStops) {
    FormDBControl& view = View();
    words_.link.UpdateHandleConnectedFlag = kStateFullReadDone;
    // The closing state is set by hand instead of calling close(), so the window object stays
    // alive and its timer can be watched.
    FormState()(FormStateIndex::FormDBControl) = FormClosing;
    view.Timer1()->start(1);
    // The loop ends as soon as the timer stops. With 400 rounds of at least 5 ms it waits two
    // seconds or more before the checks below report a timer that never stopped.
    for (int i = 0; i < 400 && view.Timer1()->isActive(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(view.Timer1()->isActive());
    EXPECT_EQ(words_.link.UpdateHandleConnectedFlag, kStateIdle);
    // Undoes the state set by hand above, before TearDown unloads the window.
    FormState()(FormStateIndex::FormDBControl) = 0;
}

TEST_F(BufferViewWindow, ModelChoiceLoadsThePanelAndLocksThePanelModels) {
    View(); // its load selects the first model
    EXPECT_EQ(words_.panel.ModelIndex, 1);
    EXPECT_EQ(Child<QLineEdit>("txtPar(12)")->text(), "1E0A000A");
    EXPECT_TRUE(Child<QWidget>("optMasterOption(0)")->isEnabled());
    // The position in the box is not the model index: entry 1 is the second named model, index 10.
    // Changing the selection in code is followed by the handler call that a user's click would
    // cause.
    Child<QComboBox>("cmbModelList")->setCurrentIndex(1);
    View().cmbModelList_Click();
    EXPECT_EQ(words_.panel.ModelIndex, 10);
    EXPECT_FALSE(Child<QWidget>("optMasterOption(0)")->isEnabled());
    EXPECT_FALSE(Child<QWidget>("txtPar(6)")->isEnabled());
    EXPECT_EQ(Child<QLineEdit>("txtPar(4)")->text(), "1");
    EXPECT_EQ(Child<QLineEdit>("txtPar(6)")->text(), "00");
    // Option buttons write their meaning into a parameter box: choice 1 of the handle position
    // puts "rear" into txtPar(10).
    View().OptionClick(PanelOption::HandlePos, 1);
    EXPECT_EQ(Child<QLineEdit>("txtPar(10)")->text(), "rear");
}

TEST_F(BufferViewWindow, EngineeringButtonsQueueAndRefuseWithAMessage) {
    // The card address is typed in decimal and sent as two hex digits: 54 is 0x36, hence the 36 at
    // the end of 510136.
    Child<QLineEdit>("Text5(0)")->setText("54");
    View().Command5_Click(3);
    ASSERT_EQ(queue_.size(), 1u);
    EXPECT_EQ(queue_.items().back(), "T0400:<11><02>510136<03><0D><0A>");

    // This is a reference to the fixture's list, so boxes opened by later clicks show up in it
    // without another call.
    const auto& messages = RecordMessages();
    View().Command5_Click(13); // Write All of an image never read
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(queue_.size(), 1u);

    // Digits followed by a letter are refused whole. The leading 9 is not taken as an address, and
    // the queue keeps its length.
    Child<QLineEdit>("Text5(0)")->setText("9x");
    View().Command5_Click(3);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(queue_.size(), 1u);

    // FFFFFFFF is 4294967295 as an unsigned number, which a signed 32-bit value could not hold.
    // The card box takes the last eight digits, 94967295.
    Child<QLineEdit>("Text1(2)")->setText("FFFFFFFF");
    View().Command5_Click(7);
    EXPECT_EQ(Child<QLabel>("Label8")->text(), "4294967295");
    EXPECT_EQ(Child<QLineEdit>("Text1(3)")->text(), "94967295");

    words_.link.UpdateHandleConnectedFlag = kStateIdle;
    // Starting the initialisation disables its own button and starts Timer1, so it cannot be
    // started twice. The button stays off until enableInitializationButton is called.
    View().Command5_Click(4);
    EXPECT_FALSE(Child<QPushButton>("Command5(4)")->isEnabled());
    EXPECT_EQ(queue_.items().back(), "T0400:<11><02>510136<03><0D><0A>");
    EXPECT_TRUE(View().Timer1()->isActive());
    View().enableInitializationButton();
    EXPECT_TRUE(Child<QPushButton>("Command5(4)")->isEnabled());
}

// One tab in a parameter box refuses the whole initialisation. The refusal has to come before
// anything changes: a progress flag, link state or timer left set would show a run under way with
// no command queued for it.
TEST_F(BufferViewWindow, ARefusedInitialisationLeavesTheProgramAsItWas) {
    const auto& messages = RecordMessages();
    words_.link.UpdateHandleConnectedFlag = kStateIdle;
    Child<QLineEdit>("txtPar(8)")->setText(QStringLiteral("0\t"));
    View().Command5_Click(4);
    EXPECT_TRUE(queue_.empty());
    EXPECT_EQ(words_.progress.ApplyInProgress, 0);
    EXPECT_EQ(words_.link.UpdateHandleConnectedFlag, kStateIdle);
    EXPECT_FALSE(View().Timer1()->isActive());
    EXPECT_TRUE(Child<QPushButton>("Command5(4)")->isEnabled());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("nothing was sent"), std::string::npos);
}

// A character outside Latin-1 in a box of the buffer view has no byte: nothing goes to the handle
// or the database, a message names the box and the refusal is logged. It used to go out as "?".
TEST_F(BufferViewWindow, ItsBoxesRefuseACharacterOutsideLatin1) {
    const auto& messages = RecordMessages();
    words_.link.UpdateHandleConnectedFlag = kStateIdle;
    // A current row and valid card boxes are set up first, so that each case below can fail only
    // for the box it fills.
    Child<QListWidget>("List5(4)")->setCurrentRow(4);
    Child<QLineEdit>("Text5(0)")->setText("5");
    Child<QLineEdit>("Text5(1)")->setText("12345678");
    struct Case {
        const char* box;
        const char* text; // UTF-8
        std::function<void()> press;
        const char* tag;
    };
    // U+0661 is a digit in Unicode but lies outside Latin-1, so a check for digits alone would not
    // be enough. Text4 appears twice because its two write buttons trap under different tags.
    const Case cases[] = {
        {"Text4", "Zone\u20AC", [] { View().Command5_Click(12); }, "DoWriteFieldError"},
        {"Text4", "Zone\u20AC", [] { View().Command5_Click(6); }, "Command5_ClickError"},
        {"Text5(1)", "1234\u0141", [] { View().Command5_Click(2); }, "Command5_ClickError"},
        {"Text5(0)", "5\u0661", [] { View().Command5_Click(3); }, "Command5_ClickError"},
        {"txtMasterCard(0)", "1234\u20AC", [] { View().Command5_Click(4); },
         "DoResetManufactoryDefaultError"},
        {"txtdbPar(2)", "getHandle\u20AC", [] { View().Command4_Click(); }, "Command4_ClickError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        auto* box = Child<QLineEdit>(c.box);
        ASSERT_NE(box, nullptr);
        // The old text is put back at the end of the round; otherwise the next case would meet two
        // bad boxes and might name the wrong one.
        const QString before = box->text();
        box->setText(QString::fromUtf8(c.text));
        messages_.clear();
        std::vector<std::string> trapped;
        {
            // Traps are collected while this object lives, so the inner scope limits them to the
            // click. The comparison below then demands exactly one trap.
            TrapsCollected collect([&](std::string_view, std::string_view tag, std::string_view) {
                trapped.emplace_back(tag);
            });
            c.press();
        }
        EXPECT_TRUE(queue_.empty());
        EXPECT_EQ(messages, std::vector<std::string>{
                                std::string(c.box) +
                                " holds a character outside Latin-1, which cannot be sent; "
                                "nothing was sent."});
        EXPECT_EQ(trapped, std::vector<std::string>{c.tag});
        EXPECT_EQ(words_.link.UpdateHandleConnectedFlag, kStateIdle);
        box->setText(before);
    }
    EXPECT_TRUE(Child<QPushButton>("Command5(4)")->isEnabled());
    // Latin-1 reaches the write as its byte, which the handle's own rule then judges.
    messages_.clear();
    // The é is the single byte 0xE9 in Latin-1, so it passes the check for the box and is refused
    // by the field's own rule. Positions in that message count from 1, which makes it position 4
    // of "Café".
    Child<QLineEdit>("Text4")->setText(QString::fromUtf8("Caf\u00E9"));
    View().Command5_Click(12);
    EXPECT_TRUE(queue_.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("the byte 0xE9 at position 4"), std::string::npos) << messages[0];
}

TEST_F(BufferViewWindow, TheTypedFrameReachesTheQueueAsTyped) {
    // Declared before the panels, so it is destroyed after them. A parent widget deletes its
    // remaining children, and these panels live on the stack.
    QWidget mainWindow;
    std::vector<std::pair<std::string, std::string>> sent;
    const DebugFrameHooks hooks = RecordingHooks(sent);
    DebugFramePanel hooked(&mainWindow, hooks);
    // <3C> is the notation for '<', so the text stands for the four bytes "<41>". Decoding it a
    // second time would turn those into "A". The hook has to receive the text and the time exactly
    // as typed, with nothing decoded yet.
    hooked.txtEncOutcmdStr()->setText(QStringLiteral("<3C>41>"));
    hooked.txtReturnTime()->setText(QStringLiteral("250"));
    hooked.Command2_Click();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::pair<std::string, std::string>{"<3C>41>", "250"}));

    // The queue decodes it once: the bytes "<41>", kept in the queue's own notation.
    DebugFramePanel frame(&mainWindow);
    frame.txtEncOutcmdStr()->setText(QStringLiteral("<3C>41>"));
    frame.Command2_Click();
    // The time box was left as the panel opened it, which gives the prefix T1000.
    EXPECT_EQ(queue_.items(), std::deque<std::string>{"T1000:<3C>41>"});
}

// A character outside Latin-1 in either box has no byte to send: nothing is queued, the box
// turns red and the refusal is logged, where it used to go out as "?". Latin-1 passes as its byte.
TEST_F(BufferViewWindow, TheDebugFrameRefusesACharacterOutsideLatin1) {
    QWidget mainWindow;
    std::vector<std::pair<std::string, std::string>> sent;
    const DebugFrameHooks hooks = RecordingHooks(sent);
    DebugFramePanel frame(&mainWindow, hooks);
    struct Case {
        const char* command; // UTF-8
        const char* wait;
        bool refused;
        const char* redBox;
    };
    // Either box can cause the refusal: the first case has the euro sign in the command, the
    // second an Arabic-Indic zero in the waiting time. The third stays within Latin-1 and has to
    // go out.
    const Case cases[] = {
        {"<11><02>7104Zone\u20AC<03><0D><0A>", "1000", true, "txtEncOutcmdStr"},
        {"<11><02>710100<03><0D><0A>", "10\u0660", true, "txtReturnTime"},
        {"<11><02>7104Caf\u00E9<03><0D><0A>", "1000", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        sent.clear();
        std::vector<std::string> trapped;
        frame.txtEncOutcmdStr()->setText(QString::fromUtf8(c.command));
        frame.txtReturnTime()->setText(QString::fromUtf8(c.wait));
        {
            TrapsCollected collect([&](std::string_view, std::string_view tag, std::string_view) {
                trapped.emplace_back(tag);
            });
            frame.Command2_Click();
        }
        if (c.refused) {
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(trapped, std::vector<std::string>{"Command2_ClickError"});
            auto* box = frame.findChild<QLineEdit*>(QString::fromLatin1(c.redBox));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->palette().color(QPalette::Text), QColor(255, 0, 0));
            // Typing in the box ends the red.
            QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            // sendEvent delivers the key to the box directly, so the hidden panel needs neither
            // focus nor a running event loop.
            QApplication::sendEvent(box, &backspace);
            EXPECT_NE(box->palette().color(QPalette::Text), QColor(255, 0, 0));
        } else {
            ASSERT_EQ(sent.size(), 1u);
            // The é, two bytes in the UTF-8 source text, arrives as the one byte 0xE9. The hex
            // escape ends at the '<', which is no hex digit; a digit or a letter from A to F there
            // would become part of it.
            EXPECT_EQ(sent[0].first, "<11><02>7104Caf\xE9<03><0D><0A>");
        }
    }
}

// The frame and the service panel take turns, and each button that hides one brings the other
// back. The hooks stand in for the panel: one reports panelVisible and one sets it.
TEST_F(BufferViewWindow, DebugFrameSendsTypedFramesAndNeverHidesBothAreas) {
    QWidget mainWindow;
    bool panelVisible = true;
    // With no send hook the frames go to the wired queue, so they can be checked there.
    DebugFramePanel frame(&mainWindow,
                          {nullptr, [&] { return panelVisible; },
                           [&](bool visible) { panelVisible = visible; }, [] {}, [] {}});
    // The queue keeps printable bytes as characters, so the typed <30><30> comes back as 00, while
    // control bytes such as <03> stay in brackets.
    frame.txtEncOutcmdStr()->setText("<11><02>7101<30><30><03><0D><0A>");
    frame.Command2_Click();
    ASSERT_EQ(queue_.size(), 1u);
    EXPECT_EQ(queue_.items().back(), "T1000:<11><02>710100<03><0D><0A>");
    // An empty box sends nothing: the queue still holds the one frame.
    frame.txtEncOutcmdStr()->clear();
    frame.Command2_Click();
    EXPECT_EQ(queue_.size(), 1u);

    EXPECT_TRUE(frame.isHidden());
    frame.cmdServiceView_Click();
    EXPECT_FALSE(frame.isHidden());
    EXPECT_FALSE(panelVisible);
    frame.Command4_Click(0); // "Service view": the panel comes back
    EXPECT_TRUE(frame.isHidden());
    EXPECT_TRUE(panelVisible);
    frame.Command4_Click(1);
    EXPECT_FALSE(frame.isHidden());
    frame.cmdUtilityView_Click();
    EXPECT_TRUE(frame.isHidden());
    EXPECT_TRUE(panelVisible);

    // Cleared first, so the check shows that the button set the flag and did not merely find it
    // set.
    words_.panel.BufferViewUpdate = false;
    frame.cmdBufferView_Click();
    EXPECT_TRUE(words_.panel.BufferViewUpdate);
    EXPECT_TRUE(View().isVisible());
}

} // namespace
} // namespace lokmar
