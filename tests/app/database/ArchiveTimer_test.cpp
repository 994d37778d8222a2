/*
 * Runs the manager window's archive timer against a real test database. Start writes the settings
 * and the database connection before a form is loaded, because the form decides from them whether
 * Timer3 runs. Tick then fires the timer by hand and waits for the archive thread, after which the
 * tables can be queried.
 */
#include "Catalogue.h"
#include "ProgramFolderWithDatabase.h"
#include "app/manager/ArchiveThread.h"
#include "app/manager/FormCheckHandle.h"
#include "db/DBConnectFile.h"

#include <QTimer>

namespace lokmar {
namespace {

class ArchiveTimer : public test::ProgramFolderWithDatabase {
protected:
    void Start(const std::map<std::string, std::string>& application) {
        Configure(application);
        LoadSettings();
        ReadFromDBConnect("PostgreSQL");
    }
    std::string Rows(const std::string& sql) { return test::QueryRows(db.connectionString(), sql); }
    // One tick: the passes run on their own thread, and the window goes on meanwhile.
    static void Tick(FormCheckHandle& form) {
        // The handler is called directly, so no test waits out the 60-second interval.
        form.Timer3_Timer();
        EXPECT_TRUE(form.archive()->running()) << "the tick waited for its passes";
        // A failed ASSERT in a helper leaves just the helper; the caller goes on to its own
        // queries.
        ASSERT_TRUE(PumpUntil([&] { return !form.archive()->running(); }, 60000));
    }
};

TEST_F(ArchiveTimer, RunsEveryMinuteInTheManagerWithArchivingOn) {
    // Archiving needs both settings: the last case has it switched on, but lite mode works without
    // a database.
    const struct {
        const char* lite;
        const char* archive;
        bool runs;
    } cases[] = {{"0", "1", true}, {"0", "0", false}, {"1", "1", false}};
    for (const auto& c : cases) {
        Start({{"optLiteModeNoDB", c.lite}, {"optAutoReportToDB", c.archive}});
        FormCheckHandle& form = Forms::Default<FormCheckHandle>();
        EXPECT_EQ(form.Timer3->isActive(), c.runs) << c.lite << c.archive;
        EXPECT_EQ(form.Timer3->interval(), 60000);
        // Unloaded so that the next case builds a new form from its own settings.
        Forms::collection().unload(&form);
        Pump(20);
    }
}

TEST_F(ArchiveTimer, TickArchivesTransactionsEvenWhenTheEventPassFails) {
    Start({{"optLiteModeNoDB", "0"}, {"optAutoReportToDB", "1"}, {"optMaxRecordInEevnt", "1"}});
    // Dropping tbevent makes the event pass fail. The transaction pass must still move t1 into the
    // table for April 2013 and leave t2.
    test::RunSql(db.connectionString(),
                 "INSERT INTO transaction_history (transaction_id, transaction_time) VALUES "
                 "('t1', '2013/04/01 00:00:00'), ('t2', '2013/05/01 00:00:00');"
                 "DROP TABLE tbevent");
    Tick(Forms::Default<FormCheckHandle>());
    EXPECT_EQ(Rows("SELECT transaction_id FROM transaction_history"), "t2\n");
    EXPECT_EQ(Rows("SELECT transaction_id FROM transaction_history_201304"), "t1\n");
}

TEST_F(ArchiveTimer, TickKeepsTheNewestEventsUpToTheSetting) {
    // Three events against a limit of two: the oldest, e1, moves to the table of its month.
    Start({{"optLiteModeNoDB", "0"}, {"optAutoReportToDB", "1"}, {"optMaxRecordInEevnt", "2"}});
    test::RunSql(db.connectionString(),
                 "INSERT INTO tbevent (event_id, event_time) VALUES ('e1', '2013/04/01'), "
                 "('e2', '2013/04/02'), ('e3', '2013/04/03')");
    Tick(Forms::Default<FormCheckHandle>());
    EXPECT_EQ(Rows("SELECT event_id FROM tbevent ORDER BY 1"), "e2\ne3\n");
    EXPECT_EQ(Rows("SELECT event_id FROM tbevent_201304"), "e1\n");
}

} // namespace
} // namespace lokmar
