// The buffer view's request test frame: the engineer writes a request_response row by hand.
#include "Catalogue.h"
#include "ProgramFolderWithDatabase.h"
#include "app/bufferview/RecordedMessages.h"
#include "app/manager/FormDBControl.h"
#include "core/ErrorTrap.h"
#include "db/DBConnectFile.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lokmar {
namespace {

class RequestTestFrame : public test::ProgramFolderWithDatabase {
protected:
    void SetUp() override {
        ProgramFolderWithDatabase::SetUp();
        Configure({{"optLiteModeNoDB", "0"}});
        LoadSettings();
        ReadFromDBConnect("PostgreSQL");
    }
    std::string Rows(const std::string& sql) { return test::QueryRows(db.connectionString(), sql); }
    // The form with its broker stopped (it would serve the rows written here), every OK box it
    // opens recorded in messages_ and closed at once.
    FormDBControl& Form() {
        FormDBControl& form = Forms::Default<FormDBControl>();
        form.Timer2()->stop();
        test::RecordMessages(form, messages_);
        return form;
    }
    std::vector<std::string> messages_;
    static void Click(FormDBControl& form, const char* name) {
        auto* button = form.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    // Update clicked again, the boxes set back by prepare() before each click, until stored()
    // holds, as an engineer would click again: the window waits at most a second for the
    // program's connection, which a loaded machine can exceed, and a failed write leaves the
    // table as it was. True once stored.
    static bool UpdateUntil(FormDBControl& form, const std::function<void()>& prepare,
                            const std::function<bool()>& stored) {
        const auto until = std::chrono::steady_clock::now() + test::kTestWaitLimits.statement;
        for (;;) {
            prepare();
            Click(form, "Command4");
            if (stored()) {
                return true;
            }
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
};

TEST_F(RequestTestFrame, ShownByItsButtonHiddenByX) {
    FormDBControl& form = Form();
    form.show();
    EXPECT_FALSE(form.Frame10()->isVisible());
    Click(form, "Command7");
    EXPECT_TRUE(form.Frame10()->isVisible());
    EXPECT_EQ(form.txtdbPar(0)->text(), QStringLiteral("TRA20130225163145-8912"));
    EXPECT_EQ(form.txtdbPar(4)->text(), QStringLiteral("client_request"));
    EXPECT_TRUE(form.txtdbPar(2)->text().startsWith(QStringLiteral("setHandle,")));
    Click(form, "Command6");
    EXPECT_FALSE(form.Frame10()->isVisible());
}

// Empty id and time: both are made from the clock and the row is inserted from the six boxes.
// With an id: the request, response and stage of that row are updated; an unknown id changes
// nothing.
TEST_F(RequestTestFrame, UpdateInsertsANewRowThenUpdatesIt) {
    FormDBControl& form = Form();
    form.txtdbPar(2)->setText(QStringLiteral("checkConn,x,y"));
    form.txtdbPar(5)->setText(QStringLiteral("engineer's test"));
    EXPECT_TRUE(UpdateUntil(
        form,
        [&] {
            form.txtdbPar(0)->clear();
            form.txtdbPar(1)->clear();
        },
        [&] { return Rows("SELECT count(*) FROM request_response") != "0\n"; }));
    const std::string id = form.txtdbPar(0)->text().toStdString();
    EXPECT_TRUE(std::regex_match(id, std::regex("TRA[0-9]{14}-[0-9A-F]{4}"))) << id;
    const std::string time = form.txtdbPar(1)->text().toStdString();
    EXPECT_TRUE(std::regex_match(time, std::regex("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9:]{8}"))) << time;
    EXPECT_EQ(Rows("SELECT * FROM request_response"),
              id + "|" + time + "|checkConn,x,y||client_request|engineer's test\n");

    form.txtdbPar(2)->setText(QStringLiteral("checkPassword,x,y"));
    form.txtdbPar(3)->setText(QStringLiteral("done"));
    form.txtdbPar(4)->setText(QStringLiteral("server_response"));
    form.txtdbPar(5)->setText(QStringLiteral("not written by an update"));
    EXPECT_TRUE(UpdateUntil(
        form, [] {},
        [&] {
            return Rows("SELECT transaction_stage FROM request_response") == "server_response\n";
        }));
    EXPECT_EQ(Rows("SELECT * FROM request_response"),
              id + "|" + time + "|checkPassword,x,y|done|server_response|engineer's test\n");

    form.txtdbPar(0)->setText(QStringLiteral("TRA-unknown"));
    Click(form, "Command4");
    EXPECT_EQ(Rows("SELECT count(*) FROM request_response"), "1\n");
}

// A row the database refuses (a stage longer than its column) is not taken for written: the
// engineer is told in a box, the error log has it, and the table is as it was.
TEST_F(RequestTestFrame, ARowTheDatabaseRefusesIsSaidAndLogged) {
    FormDBControl& form = Form();
    std::vector<std::string> trapped;
    const TrapsCollected traps(
        [&](std::string_view module, std::string_view tag, std::string_view) {
            trapped.push_back(std::string(module) + " " + std::string(tag));
        });
    form.txtdbPar(2)->setText(QStringLiteral("checkConn,x,y"));
    form.txtdbPar(4)->setText(QString(51, QLatin1Char('s')));
    Click(form, "Command4");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("The test row " + form.txtdbPar(0)->text().toStdString() +
                                " was not written to request_response"),
              std::string::npos)
        << messages_[0];
    EXPECT_EQ(trapped, std::vector<std::string>{"FormDBControl Command4_ClickError"});
    EXPECT_EQ(Rows("SELECT count(*) FROM request_response"), "0\n");
}

} // namespace
} // namespace lokmar
