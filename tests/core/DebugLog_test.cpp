/*
 * Checks the path of an error from the trap to a line in an INI file. A failure passes through
 * RunTrapped or TrapError, is counted when logging is switched on, and lands under [Debug] in a
 * file named after the hour; a collector on the same thread can take it instead. The key holds the
 * time and a counter, the value holds code, module, procedure and message. A manual clock and a
 * temporary folder make names and contents exact, so whole files can be compared. Further cases
 * cover files already there, file rights and a folder that does not exist.
 */
#include "core/DebugLog.h"

#include "core/AppSettings.h"
#include "core/ByteText.h"
#include "core/ErrorTrap.h"
#include "core/Ini.h"

#include "LogFolderFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

#include <filesystem>
#include <stdexcept>

namespace lokmar {
namespace {

using test::ReadFile;
using test::WriteFile;
using testing::SaturdayMorning;

class DebugLogFixture : public testing::LogFolderFixture {
protected:
    int FilesInFolder() const {
        int files = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(folder.path())) {
            ++files;
        }
        return files;
    }

    // The stamp is year, month, day and hour, so 09:07:03 on 5 December 2026 lands in the
    // 2026120509 file.
    std::string errorLog = folder.file("2026120509_Debug.ini");
};

TEST(DebugLogValue, ColumnsOfCodeModuleAndProcedure) {
    // The code with its bracket fills 8 characters and the module 20, so the procedure begins at
    // index 28. Line breaks in the message become <0D><0A>, which keeps an entry on one INI line.
    EXPECT_EQ(DebugLogValue(0, "FormCommunication", "DoCommReturn", "<41><0D><0A>"),
              "0)      FormCommunication   DoCommReturn.<41><0D><0A>");
    const std::string value = DebugLogValue(9999, "GeneralFunction", "CBytetoXXError", "x");
    EXPECT_EQ(value, "9999)   GeneralFunction     CBytetoXXError.x");
    EXPECT_EQ(value.find("GeneralFunction"), 8u); // column 9
    EXPECT_EQ(value.find("CBytetoXXError"), 28u); // column 29
    EXPECT_EQ(DebugLogValue(1, "m", "p", "a\r\nb"), "1)      m                   p.a<0D><0A>b");
}

TEST(DebugLogKey, TimeTwoBlanksAndCounter) {
    EXPECT_EQ(DebugLogKey(SaturdayMorning(), 1), "2026-Dec-05 09:07:03  0001");
    EXPECT_EQ(DebugLogKey(SaturdayMorning(), 42), "2026-Dec-05 09:07:03  0042");
    // Four digits are a minimum: 12345 is written in full, not cut.
    EXPECT_EQ(DebugLogKey(SaturdayMorning(), 12345), "2026-Dec-05 09:07:03  12345");
    EXPECT_EQ(HourStamp(SaturdayMorning()), "2026120509");
}

TEST_F(DebugLogFixture, SwitchedOffTheTrapWritesNothingAndCountsNothing) {
    // Index 5 lies past the two bytes, so the call fails and returns its empty fallback even with
    // logging off.
    EXPECT_EQ(CBytetoXX("\x01\x02", 5), "");
    TrapError("GeneralFunction", "AnyError", "boom");
    EXPECT_EQ(logCounters().ErrorLogCounter, 0);
    EXPECT_EQ(FilesInFolder(), 0);
}

TEST_F(DebugLogFixture, FirstTwoErrorsOfTheHourGoToTheHourFile) {
    appSettings().optEnableLog_Process = 1;
    EXPECT_EQ(CBytetoXX("\x01\x02", 5), "");
    // One second changes the time in the second key; the counter moves on to 0002 by itself.
    clock.AdvanceSeconds(1);
    EXPECT_EQ(CPureXXtoBytes(""), "");
    EXPECT_EQ(logCounters().ErrorLogCounter, 2);
    EXPECT_EQ(ReadFile(errorLog),
              "[Debug]\r\n"
              "2026-Dec-05 09:07:03  0001=9999)   GeneralFunction     CBytetoXXError."
              "Subscript out of range\r\n"
              "2026-Dec-05 09:07:04  0002=9999)   GeneralFunction     CPureXXtoBytesError."
              "Subscript out of range\r\n");
    EXPECT_EQ(ReadIniText("Debug", "2026-Dec-05 09:07:04  0002", errorLog),
              "9999)   GeneralFunction     CPureXXtoBytesError.Subscript out of range");
}

TEST_F(DebugLogFixture, RunTrappedLogsTheExceptionAndReturnsTheFallback) {
    appSettings().optEnableLog_Process = 1;
    const int result = RunTrapped("mFunctions", "DoSomething", -1,
                                  []() -> int { throw std::runtime_error("disk on fire"); });
    EXPECT_EQ(result, -1);
    // The trap appends Error to the procedure name, making DoSomethingError.
    EXPECT_EQ(ReadIniText("Debug", "2026-Dec-05 09:07:03  0001", errorLog),
              "9999)   mFunctions          DoSomethingError.disk on fire");
}

// Another thread's work collects its entries; the window's thread writes them to the log.
TEST_F(DebugLogFixture, CollectedTrapsStayOffTheLogAndOtherThreadsLogAsBefore) {
    appSettings().optEnableLog_Process = 1;
    std::vector<std::string> collected;
    {
        // A collector takes over the traps of the thread that made it for as long as it lives. The
        // inner one replaces it rather than adding to it, and its end brings the outer one back,
        // so "three" reaches the outer again.
        const TrapsCollected outer(
            [&](std::string_view module, std::string_view tag, std::string_view message) {
                collected.push_back(std::string(module) + "|" + std::string(tag) + "|" +
                                    std::string(message));
            });
        TrapError("mDatabaseServer", "AutoReportToDBError", "one");
        {
            const TrapsCollected inner(
                [&](std::string_view, std::string_view, std::string_view message) {
                    collected.push_back("inner " + std::string(message));
                });
            TrapError("m", "t", "two");
        }
        TrapError("m", "t", "three");
        // Joined while outer is still alive: the entry reaches the log although a collector is
        // active, because that one belongs to another thread.
        std::thread([] { TrapError("mOther", "ElsewhereError", "logged"); }).join();
    }
    EXPECT_EQ(collected, (std::vector<std::string>{"mDatabaseServer|AutoReportToDBError|one",
                                                   "inner two", "m|t|three"}));
    EXPECT_EQ(logCounters().ErrorLogCounter, 1) << "only the other thread's entry was logged";
    TrapError("m", "AfterError", "logged again");
    EXPECT_EQ(logCounters().ErrorLogCounter, 2);
    EXPECT_EQ(ReadIniText("Debug", "2026-Dec-05 09:07:03  0002", errorLog),
              "9999)   m                   AfterError.logged again");
}

TEST_F(DebugLogFixture, KeyAndFileNameReadTheClockSeparately) {
    // The first reading makes the key and the second the file name, so an entry stamped 09:59:59
    // ends up in the 10 o'clock file.
    clock.QueueReading(LocalDateTime{2026, 12, 5, 9, 59, 59, 999, 6});
    clock.QueueReading(LocalDateTime{2026, 12, 5, 10, 0, 0, 0, 6});
    ErrorLogWriter(7, "GeneralFunction", "XError", "late", 9999);
    EXPECT_EQ(
        ReadIniText("Debug", "2026-Dec-05 09:59:59  0007", folder.file("2026120510_Debug.ini")),
        "9999)   GeneralFunction     XError.late");
}

TEST_F(DebugLogFixture, IoLogHasItsOwnFile) {
    IoLogWriter(42, "FormCommunication", "DoCommReturn", "<06><0D><0A>", 0);
    EXPECT_EQ(
        ReadIniText("Debug", "2026-Dec-05 09:07:03  0042", folder.file("2026120509_Debug_IO.ini")),
        "0)      FormCommunication   DoCommReturn.<06><0D><0A>");
}

// The I/O log names every card the handle holds, the error log every request: both are the
// program's account's alone from the first byte whatever the umask, and a log an older version
// left open to all is narrowed when next written, by an append or by a rewrite of a key.
TEST_F(DebugLogFixture, LogsAreTheOwnersAloneWhateverTheUmask) {
    // With no umask the mode asked for at creation shows through unchanged, so a file made with
    // 0666 would fail the check.
    const mode_t old = ::umask(0);
    struct Case {
        std::string path;
        const char* leftBefore; // nullptr: no file yet
        int hour;
    };
    const Case cases[] = {
        {errorLog, nullptr, 9},
        {folder.file("2026120509_Debug_IO.ini"), nullptr, 9},
        {folder.file("2026120510_Debug.ini"), "[Debug]\r\nolder=1\r\n", 10},
        // The same key again: the entry is rewritten rather than appended.
        {folder.file("2026120511_Debug.ini"), "[Debug]\r\n2026-Dec-05 11:07:03  0001=old\r\n", 11},
    };
    for (const Case& c : cases) {
        if (c.leftBefore) {
            WriteFile(c.path, c.leftBefore);
            ::chmod(c.path.c_str(), 0644);
        }
        // The hour steers the writer to the file of the case. At 11 the new key equals the one
        // already in that file, which forces the rewrite.
        LocalDateTime when = SaturdayMorning();
        when.hour = c.hour;
        clock.Set(when);
        if (c.path.ends_with("_IO.ini"))
            IoLogWriter(1, "FormCommunication", "DoCommReturn", "card 00000001", 0);
        else
            ErrorLogWriter(1, "m", "p", "setBackup_success,backup_1_a.dump", 9999);
        struct stat status {};
        ASSERT_EQ(::stat(c.path.c_str(), &status), 0) << c.path;
        EXPECT_EQ(status.st_mode & 0777, 0600u) << c.path;
    }
    ::umask(old);
}

TEST_F(DebugLogFixture, KeyLeftFromAnEarlierRunOfTheHourIsReplaced) {
    WriteFile(errorLog, "[Debug]\r\n2026-Dec-05 09:07:03  0001=old entry\r\n"
                        "2026-Dec-05 09:07:03  0002=kept\r\n");
    ErrorLogWriter(1, "m", "p", "new", 9999);
    // Number 1 met its old key and was replaced in place; number 3 has no match and is appended,
    // with 0002 left between them.
    ErrorLogWriter(3, "m", "p", "third", 9999);
    EXPECT_EQ(ReadFile(errorLog),
              "[Debug]\r\n"
              "2026-Dec-05 09:07:03  0001=9999)   m                   p.new\r\n"
              "2026-Dec-05 09:07:03  0002=kept\r\n"
              "2026-Dec-05 09:07:03  0003=9999)   m                   p.third\r\n");
}

TEST_F(DebugLogFixture, EntriesStayInSectionDebugWhenAnotherSectionFollowsIt) {
    WriteFile(errorLog, "[Debug]\nold=1\n[Other]\nx=1");
    // Appending at the end of the file would put the entries under [Other], so they have to go in
    // before that header.
    ErrorLogWriter(1, "m", "p", "one", 9999);
    ErrorLogWriter(2, "m", "p", "two", 9999);
    EXPECT_EQ(ReadIniText("Debug", "2026-Dec-05 09:07:03  0002", errorLog),
              "9999)   m                   p.two");
    EXPECT_EQ(ReadIniText("Other", "x", errorLog), "1");
}

TEST_F(DebugLogFixture, AppendsAfterAFileWithoutFinalLineEnd) {
    WriteFile(errorLog, "[Debug]\nold=1");
    ErrorLogWriter(1, "m", "p", "one", 9999);
    // A line end is put after old=1 first, and LF is used because the file already has it.
    EXPECT_EQ(ReadFile(errorLog), "[Debug]\nold=1\n2026-Dec-05 09:07:03  0001=9999)   m"
                                  "                   p.one\n");
}

TEST_F(DebugLogFixture, FileRemovedBetweenEntriesStartsAgainWithItsSection) {
    ErrorLogWriter(1, "m", "p", "one", 9999);
    std::filesystem::remove(errorLog);
    // The section header must be written again; an append that relied on the first entry would
    // leave a key without a section.
    ErrorLogWriter(2, "m", "p", "two", 9999);
    EXPECT_EQ(ReadFile(errorLog),
              "[Debug]\r\n2026-Dec-05 09:07:03  0002=9999)   m                   p.two\r\n");
}

TEST_F(DebugLogFixture, UnwritableFolderLosesTheEntryQuietly) {
    UseDebugLogFolder(folder.file("missing"), clock);
    // Neither an exception nor a created folder may result.
    ErrorLogWriter(1, "m", "p", "one", 9999);
    EXPECT_FALSE(std::filesystem::exists(folder.file("missing")));
}

} // namespace
} // namespace lokmar
