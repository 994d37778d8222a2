// The handle mirror of the manager identity against a real PostgreSQL with the twelve tables.
#include "Catalogue.h"
#include "ProgramTables.h"
#include "TestServer.h"
#include "db/DbWorker.h"
#include "db/SchemaAdmin.h"
#include "support/GiverThread.h"
#include "web/mirror/HandleDiscovery.h"
#include "web/mirror/HandleSync.h"
#include "web/mirror/PgHandleMirrorStore.h"
#include "web/mirror/QueuedHandleMirror.h"

#include <gtest/gtest.h>
#include <thread>

namespace lokmar {
namespace {

using test::QueryRows;
using test::QueryValue;
using test::RunSql;

// The apostrophe, the semicolon and the "--" would break a statement that had the id pasted into
// its text, so the tests that use it also show that it travels as a value.
const std::string kHandleId = "LMID-0000'07A;--";

// The handle as a finished poll leaves it. HandleField counts from 0 and the columns from 1, so
// HandleField[4], "Rack door A", ends up in field_data_5. The two adjacent literals of the second
// field are one string, "019".
HandleBuffer polledHandle() {
    HandleBuffer handle;
    handle.HandleField = {kHandleId,
                          "01"
                          "9",
                          "Model 9",
                          "SN-1",
                          "Rack door A",
                          "front",
                          "Zone 1",
                          "Rack 7",
                          "261205090703",
                          "123456",
                          "summary",
                          "FW 1.2"};
    // FFFFFFFF stands for an empty slot. One card is put in slots 7 and 51 to show that the same
    // card can be both an ordinary and a master card; slot 8 holds a second ordinary one.
    for (auto& slot : handle.CardSlot) {
        slot = "FFFFFFFF";
    }
    handle.CardSlot[7] = "0BADCAFE";
    handle.CardSlot[8] = "00000001";
    handle.CardSlot[51] = "0BADCAFE";
    handle.SensorMode = "01";
    handle.SensorDetection = "00";
    handle.AdminMode = "0105";
    return handle;
}

// A test plays the poll by changing words and settings and then ticks sync by hand; sync holds
// references to both and writes through store. Errors are collected as "tag: message". The members
// depend on those declared before them, so their order has to stay.
struct Mirror : ::testing::Test {
    test::TestDatabase db;
    // The session asks for this string when it connects, not when it is built, so a test can send
    // it to another database by assigning here.
    std::string connection = db.connectionString();
    DbSession session{[this] { return connection; }, RetryBackoff(), kWindowWaitLimits}; // 2 s
    PgHandleMirrorStore store{session};
    LinkWords words;
    AppSettings settings;
    std::vector<std::string> errors;
    HandleSync sync{words, settings, store,
                    [this](const std::string& tag, const std::string& message) {
                        errors.push_back(tag + ": " + message);
                    }};

    void SetUp() override {
        ASSERT_EQ(test::MadeProgramTables(db.login()), "");
        settings.MaxCardAddress = 54;
        words.handle = polledHandle();
    }
    // Rows joined by a line break, without the last one.
    std::string rows(const std::string& sql) {
        std::string text = QueryRows(db.connectionString(), sql);
        if (text.ends_with('\n')) {
            text.pop_back();
        }
        return text;
    }
    std::string count(const std::string& table) {
        return QueryValue(db.connectionString(), "SELECT count(*) FROM " + table);
    }
    // Reports a completed full read and runs one tick. The store is called directly here, so the
    // outcome is known on return: the flag is kStateIdle after a successful write and still
    // kStateFullReadDone after a failed one.
    void finishRead() {
        words.link.UpdateHandleConnectedFlag = kStateFullReadDone;
        sync.Timer1_Timer();
    }
};

TEST_F(Mirror, FinishedReadLeavesExactlyOneConnectedRowMatchingTheHandle) {
    // Two stale rows, so that a rewrite replacing just one of them would be noticed.
    RunSql(db.connectionString(),
           "INSERT INTO tbhandle_connected (handle_id) VALUES ('old one'), ('older one')");
    finishRead();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateIdle);
    // Two columns are not plain copies: field_data_2 reads MiFARE where the handle holds "019",
    // and field_data_11 reads "11,01" where it holds "summary". The master_card list covers slots
    // 50 to 54, so the card of slot 51 comes second.
    EXPECT_EQ(rows("SELECT handle_id, field_data_2, field_data_5, field_data_6, field_data_10, "
                   "field_data_11, sensor_mode, master_card FROM tbhandle_connected"),
              kHandleId + "|MiFARE|Rack door A|front|123456|11,01|01|"
                          "FFFFFFFF,0BADCAFE,FFFFFFFF,FFFFFFFF,FFFFFFFF");
    const std::string cards =
        QueryValue(db.connectionString(), "SELECT card_data FROM tbhandle_connected");
    // 54 commas separate 55 entries: the slots from 0 up to and including MaxCardAddress.
    EXPECT_EQ(std::count(cards.begin(), cards.end(), ','), 54);
    // An entry takes nine characters with its comma, so slot 7 begins at 7 * 9 = 63. The 17
    // characters are two cards and the comma between them.
    EXPECT_EQ(cards.substr(63, 17), "0BADCAFE,00000001");
    EXPECT_EQ(count("tbhandle"), "0") << "a plain poll never writes tbhandle";
    EXPECT_EQ(count("linkcardtohandle"), "0") << "option off";
    EXPECT_EQ(count("tbuser"), "0");
}

TEST_F(Mirror, WithTheOptionCardsAreLinkedAndCardHoldersCreatedOnce) {
    settings.optAutoCreateRecordForUnregisteredCard = 1;
    RunSql(db.connectionString(),
           "INSERT INTO tbuser (card_id, first_name, last_name) VALUES ('00000001', 'Ann', 'Lee')");
    finishRead();
    finishRead(); // a second poll of the same handle
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Slot 51 is missing here because master cards have a link table of their own.
    EXPECT_EQ(rows("SELECT card_id, card_address FROM linkcardtohandle ORDER BY card_address"),
              "0BADCAFE|07\n00000001|08");
    // Addresses are written as two hexadecimal digits, so slot 51 becomes 33.
    EXPECT_EQ(rows("SELECT handle_id, card_id, card_address FROM linkmastertohandle"),
              kHandleId + "|0BADCAFE|33");
    // Ann was registered before and keeps her name and her null in to_be_delete. The unknown card
    // gets a placeholder holder with 0 there, and just one row, although it sits in two slots and
    // was polled twice.
    EXPECT_EQ(rows("SELECT card_id, first_name, last_name, to_be_delete FROM tbuser "
                   "ORDER BY card_id"),
              "00000001|Ann|Lee|<null>\n0BADCAFE|Unknown|User|0");
    EXPECT_EQ(rows("SELECT card_id, first_name, last_name FROM tbmaster"), "0BADCAFE|Unknown|User");
    EXPECT_EQ(count("tbhandle_connected"), "1");

    // A card taken off the handle loses its link with the next poll.
    words.handle.CardSlot[7] = "FFFFFFFF";
    finishRead();
    // Slot 51 still holds 0BADCAFE, but as a master card, so it gives no row in this table.
    EXPECT_EQ(rows("SELECT card_id FROM linkcardtohandle"), "00000001");
}

TEST_F(Mirror, AnUnreachableDatabaseIsRetriedUntilItAnswers) {
    // A database that does not exist makes the connect fail just as an unreachable server would.
    connection = test::testServer().connectionString("no_such_database_here");
    finishRead();
    // The flag stays as it was, so the finished read is not lost and a later tick can store it.
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateFullReadDone);
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 looks at the start alone, so this checks that the line begins with the
    // tag.
    EXPECT_EQ(errors[0].rfind("UpdateHandleConnectedDBError: ", 0), 0u);

    // The next tick comes before the back-off's wait: nothing is tried, nothing logged again.
    connection = db.connectionString();
    sync.Timer1_Timer();
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateFullReadDone);
    EXPECT_EQ(count("tbhandle_connected"), "0");
    EXPECT_EQ(errors.size(), 1u) << "one log line for the outage";

    // After the wait the retry is made in the background; a later tick takes its connection.
    // A slow connect on a loaded machine fails the retry and lengthens the wait, so the ticks go
    // on for as long as the tests' own limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    // One tick may start the retry and a later one take its result, hence the repeated ticks with
    // 100 ms between them. The loop ends on success or at the limit; the check after it tells
    // which.
    for (const auto until = std::chrono::steady_clock::now() + test::kTestWaitLimits.statement;
         words.link.UpdateHandleConnectedFlag != kStateIdle &&
         std::chrono::steady_clock::now() < until;) {
        sync.Timer1_Timer();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateIdle);
    EXPECT_EQ(count("tbhandle_connected"), "1");
    EXPECT_FALSE(session.backoff().inOutage());
    EXPECT_EQ(errors.size(), 1u) << "still one log line for the outage";
}

TEST_F(Mirror, AFailingInsertKeepsThePreviousRow) {
    finishRead();
    // The server refuses the insert after the old row has already been deleted. Both belong to one
    // transaction, so the rollback brings the old row back.
    words.handle.HandleField[4] = std::string(60, 'x'); // longer than the column
    finishRead();
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(rows("SELECT handle_id, field_data_5 FROM tbhandle_connected"),
              kHandleId + "|Rack door A")
        << "the delete of the failed rewrite is undone";
}

// The handle's text is outside input: a NUL byte in a field or a card slot is dropped and
// logged, and every row is still written.
TEST_F(Mirror, ANulByteFromTheHandleIsDroppedAndTheRowsStillWritten) {
    settings.optAutoCreateRecordForUnregisteredCard = 1;
    // The length has to be given, or the string would end at the NUL: seven characters here, nine
    // for the card below. Without the NUL they are "Rack 7" and "0BADCAFE" again.
    words.handle.HandleField[7] = std::string("Rack\0 7", 7);
    words.handle.CardSlot[7] = std::string("0BAD\0CAFE", 9);
    // A read-back stores the handle in both tbhandle_connected and tbhandle, so one tick covers
    // both tables.
    words.jobs.Proc_setHandleFlag = WebJobState::ReadBack;
    sync.Timer1_Timer();
    EXPECT_FALSE(sync.setHandleStoreResult().failed) << sync.setHandleStoreResult().failure;
    EXPECT_EQ(rows("SELECT field_data_8 FROM tbhandle_connected"), "Rack 7");
    EXPECT_EQ(rows("SELECT field_data_8 FROM tbhandle"), "Rack 7");
    EXPECT_EQ(rows("SELECT card_id FROM linkcardtohandle WHERE card_address = '07'"), "0BADCAFE");
    // Two bad values give two lines, although the values go into more than one table.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Field 7 of the handle holds a NUL byte"), std::string::npos);
    EXPECT_NE(errors[1].find("Card slot 7 of the handle holds a NUL byte"), std::string::npos);
}

TEST_F(Mirror, SetHandleReadBackInsertsThenUpdatesTheHandleRow) {
    // ReadBack is the state in which a tick writes tbhandle; a plain finished read leaves that
    // table alone.
    words.jobs.Proc_setHandleFlag = WebJobState::ReadBack;
    sync.Timer1_Timer();
    EXPECT_EQ(words.jobs.Proc_setHandleFlag, WebJobState::Finished);
    EXPECT_EQ(rows("SELECT handle_id, field_data_5, master_card FROM tbhandle"),
              kHandleId + "|Rack door A|FFFFFFFF,0BADCAFE,FFFFFFFF,FFFFFFFF,FFFFFFFF");
    // The links are made although the option is off. The two are slots 7 and 8; slot 51 goes to
    // the master links.
    EXPECT_EQ(count("linkcardtohandle"), "2") << "a setHandle job rebuilds the links";

    words.handle.HandleField[4] = "Renamed";
    words.jobs.Proc_setHandleFlag = WebJobState::ReadBack;
    sync.Timer1_Timer();
    // A second row for the same id would add a line to this text, so the match also proves that
    // the row was updated and not inserted again.
    EXPECT_EQ(rows("SELECT handle_id, field_data_5 FROM tbhandle"), kHandleId + "|Renamed");
    EXPECT_FALSE(sync.setHandleStoreResult().failed);
}

TEST_F(Mirror, HandleWithoutCardsLosesItsLinksAndInsertsNone) {
    settings.optAutoCreateRecordForUnregisteredCard = 1;
    // The first read creates the links that the second one has to remove; without it the zero
    // counts would prove nothing.
    finishRead();
    for (auto& slot : words.handle.CardSlot) {
        slot = "FFFFFFFF";
    }
    finishRead();
    EXPECT_EQ(count("linkcardtohandle"), "0");
    EXPECT_EQ(count("linkmastertohandle"), "0");
}

TEST_F(Mirror, DiscoveryAsksTheConnectedTableAndEmptiesItForANewHandle) {
    RunSql(db.connectionString(),
           "INSERT INTO tbhandle_connected (handle_id) VALUES ('LMID-0000000007A')");
    // A matching id returns true and leaves the row in place. Any other id, here an empty one,
    // returns false and empties the table.
    EXPECT_TRUE(store.KeepConnectedHandle("LMID-0000000007A"));
    EXPECT_EQ(count("tbhandle_connected"), "1");
    EXPECT_FALSE(store.KeepConnectedHandle(""));
    EXPECT_EQ(count("tbhandle_connected"), "0");
}

// The mirror as the program runs it, on a database thread: a connected row the server keeps
// refusing is written again at every tick and logged once; once a row got through, the next
// refusal is worth a line again.
TEST(QueuedMirror, ARowTheServerKeepsRefusingIsLoggedOncePerRefusal) {
    test::TestDatabase db;
    ASSERT_EQ(test::MadeProgramTables(db.login()), "");
    test::GiverThread giver;
    DbWorker worker{[&] { return db.connectionString(); }, giver.post(), RetryBackoff(),
                    PgWaitLimits{std::chrono::seconds(10), std::chrono::seconds(60)}};
    std::vector<std::string> errors;
    // The mirror and the sync write their tags to the same list, so a refusal logged by both would
    // be counted twice.
    QueuedHandleMirror mirror(worker, [&](const std::string&, const std::string& tag,
                                          const std::string&) { errors.push_back(tag); });
    LinkWords words;
    AppSettings settings;
    settings.MaxCardAddress = 54;
    words.handle = polledHandle();
    HandleSync sync(words, settings, mirror.runner(),
                    [&](const std::string& tag, const std::string&) { errors.push_back(tag); });
    // Plays one poll with the given name and waits for its outcome. The write is queued, so the
    // tick returns before it is done; runUntil goes on until the flag has left kStateWritingRow.
    // Callers assert the result, so a wait that fails stops the test.
    const auto storeRead = [&](const std::string& name) {
        words.handle.HandleField[4] = name;
        words.link.UpdateHandleConnectedFlag = kStateFullReadDone;
        sync.Timer1_Timer();
        return giver.runUntil(
            [&] { return words.link.UpdateHandleConnectedFlag != kStateWritingRow; });
    };
    const std::string tooLong(60, 'x'); // longer than the column
    // Each refusal puts the flag back to kStateFullReadDone, so the next tick writes again. Four
    // refusals in a row still give a single line.
    for (int tick = 0; tick < 4; ++tick) {
        ASSERT_TRUE(storeRead(tooLong));
        EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateFullReadDone);
    }
    EXPECT_EQ(errors, std::vector<std::string>{"UpdateHandleConnectedDBError"});

    ASSERT_TRUE(storeRead("Rack door A"));
    EXPECT_EQ(words.link.UpdateHandleConnectedFlag, kStateIdle);
    // The row stored in between ended the first run of refusals. Of these two, the first is logged
    // again and the second is not, which makes two lines in all.
    ASSERT_TRUE(storeRead(tooLong));
    ASSERT_TRUE(storeRead(tooLong));
    EXPECT_EQ(errors, std::vector<std::string>(2, "UpdateHandleConnectedDBError"));
}

} // namespace
} // namespace lokmar
