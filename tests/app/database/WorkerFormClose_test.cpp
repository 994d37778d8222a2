// The worker form FormCheckHandle at its close and its Close button.
#include "Catalogue.h"
#include "ProgramFolderWithDatabase.h"
#include "app/manager/FormCheckHandle.h"
#include "app/manager/WebBridge.h"
#include "app/shell/ShellState.h"
#include "db/DBConnectFile.h"
#include "link/queue/CommandQueue.h"

#include <QPushButton>
#include <QTimer>

namespace lokmar {
namespace {

class WorkerFormClose : public test::ProgramFolderWithDatabase {
protected:
    CommandQueue queue;

    void SetUp() override {
        ProgramFolderWithDatabase::SetUp();
        Configure({{"optLiteModeNoDB", "0"}, {"optAutoReportToDB", "0"}});
        LoadSettings();
        ReadFromDBConnect("PostgreSQL");
        shellState() = {};
        InstallWebBridge(queue);
    }
    void TearDown() override {
        RemoveWebBridge();
        shellState() = {};
        ProgramFolderWithDatabase::TearDown();
    }
    std::string Rows(const std::string& sql) { return test::QueryRows(db.connectionString(), sql); }

    // The web application's setHandle job `id`, its row pending, at stage `stage` of the worker
    // with the handle connected, when the program closes the running form; the worker's words.
    LinkWords& CloseWithSetHandleJob(const std::string& id, int stage) {
        const std::string row =
            "('" + id + "', '2026/12/17 09:00:00', 'setHandle,x,H1', 'server_pending')";
        test::RunSql(db.connectionString(),
                     "INSERT INTO request_response (transaction_id, transaction_time, "
                     "transaction_request, transaction_stage) VALUES " +
                         row);
        LinkWords& words = shellState().words;
        words.link.HandleConnectionFlag = 1;
        words.jobs.Proc_setHandleRequest = {id, "setHandle,x,H1"};
        words.jobs.Proc_setHandleFlag = static_cast<WebJobState>(stage);
        FormCheckHandle& form = Forms::Default<FormCheckHandle>();
        form.Timer2->start();
        Forms::collection().unload(&form);
        // The main window's unload comes next: its statements still waiting are run before
        // the bridge goes, with no event loop turning.
        RemoveWebBridge();
        return words;
    }
};

// A setHandle job whose frames have all been answered (state 6) when the program closes is still
// answered: the web application learns the outcome now, not from the archive 180 s later.
TEST_F(WorkerFormClose, AFinishedSetHandleJobIsAnsweredAtTheClose) {
    const LinkWords& words = CloseWithSetHandleJob("TRA1", 6);
    EXPECT_EQ(Rows("SELECT transaction_response, transaction_stage FROM request_response"),
              "setHandle_success|server_response\n");
    EXPECT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::Idle);
}

// A job still under way at the close is left to the archive; the close does not wait for it.
TEST_F(WorkerFormClose, AJobUnderWayIsLeftPending) {
    CloseWithSetHandleJob("TRA2", 3);
    EXPECT_EQ(Rows("SELECT transaction_stage FROM request_response"), "server_pending\n");
}

TEST_F(WorkerFormClose, CloseButtonHidesTheFormWhichKeepsWorking) {
    FormCheckHandle& form = Forms::Default<FormCheckHandle>();
    form.show();
    ASSERT_TRUE(PumpUntil([&] { return form.isVisible(); }));
    EXPECT_EQ(form.Command1->text(), QStringLiteral("Close"));
    form.Command1->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(Forms::IfLoaded<FormCheckHandle>() == &form);
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_TRUE(form.Timer4->isActive());
}

} // namespace
} // namespace lokmar
