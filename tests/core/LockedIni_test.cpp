/*
 * Checks the lock that guards rewrites of an ini file, using real child processes because the
 * contention to be tested is between processes. A child takes the lock and tells the parent
 * through a pipe, or competes with a second child; the parent then looks at the file, the answers
 * and the log. The cases cover waiting for the lock, giving up after a time, trying once without
 * waiting, and failing to open or write. A write answers 1 when done and 0 when nothing was
 * written.
 */
#include "core/LockedIni.h"

#include "LogFolderFixture.h"
#include "core/ErrorTrap.h"
#include "core/Ini.h"
#include "support/ForeignIniLock.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace lokmar {
namespace {

using test::TempFolder;

// Runs body in a forked process and returns its exit code.
template <typename Body> pid_t Fork(Body body) {
    // The parent gets the child's pid at once and runs on beside it; ExitCode does the waiting.
    // The child leaves by _exit, so it never returns into the test runner it was copied from.
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    return pid;
}

int ExitCode(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code; -1 keeps it from passing for the 0 the tests
    // expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LockedIni, TwoProcessesRewritingOneFileLoseNoWrite) {
    TempFolder folder;
    const std::string ini = folder.file("Restart.ini");
    // A key neither writer touches, to show that the rewrites carry the rest of the file along.
    WriteIniValue("Restart", "Stage", "1", ini);
    constexpr int kWrites = 150;
    auto writer = [&](const char* prefix) {
        return Fork([&, prefix] {
            for (int i = 0; i < kWrites; ++i) {
                // The lock object lives for one round only, so the two processes can take turns.
                // Count is not written beforehand: its first read has to give 0, or the total
                // below would be off.
                LockedIniFile file(ini);
                // A read-modify-write: the written value depends on what was read.
                const int count = std::stoi(file.ReadValue("Restart", "Count"));
                // A failed expectation in the child would stay in the child's memory, so the
                // failure is passed on as exit code 2.
                if (file.WriteValue("Restart", "Count", std::to_string(count + 1)) != 1 ||
                    file.WriteValue("Restart", prefix + std::to_string(i), "1") != 1)
                    ::_exit(2);
            }
        });
    };
    // Both children are started before either is waited for, otherwise they would run one after
    // the other and never compete.
    const pid_t a = writer("a");
    const pid_t b = writer("b");
    ASSERT_EQ(ExitCode(a), 0);
    ASSERT_EQ(ExitCode(b), 0);

    // If both read 41 and both wrote 42, one step would be lost and the total would be 299 instead
    // of 300.
    EXPECT_EQ(ReadIniValue("Restart", "Count", ini), std::to_string(2 * kWrites));
    // A rewrite made from an outdated copy would drop keys the other process had just added; each
    // of the 300 keys is looked up to find that.
    int missing = 0;
    for (int i = 0; i < kWrites; ++i)
        for (const char* prefix : {"a", "b"})
            missing += ReadIniText("Restart", prefix + std::to_string(i), ini) != "1";
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(ReadIniValue("Restart", "Stage", ini), "1");
    EXPECT_TRUE(std::filesystem::exists(IniFileLock::LockPathOf(ini)));
}

TEST(LockedIni, AWriterWaitsForTheHolderAndSeesItsWrite) {
    TempFolder folder;
    const std::string ini = folder.file("services.ini");
    // The pipe is made before the fork so that both processes share it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = Fork([&] {
        LockedIniFile file(ini);
        char go = 1;
        // Sent only once the lock is held. The parent's read blocks until then, so the parent
        // cannot get the lock first; the sleep that follows keeps it waiting.
        [[maybe_unused]] auto n = ::write(ready[1], &go, 1);
        ::usleep(300 * 1000);
        if (file.WriteValue("www_path", "root", "held") != 1)
            ::_exit(2);
    });
    char go = 0;
    ASSERT_EQ(::read(ready[0], &go, 1), 1);
    {
        LockedIniFile file(ini);
        EXPECT_TRUE(file.locked());
        // "held" is written just before the holder lets go, so reading it shows that the content
        // is read after the lock was gained.
        EXPECT_EQ(file.ReadText("www_path", "root"), "held");
        EXPECT_EQ(file.WriteValue("www_path", "other", "mine"), 1);
    }
    EXPECT_EQ(ExitCode(holder), 0);
    EXPECT_EQ(ReadIniText("www_path", "root", ini), "held");
    EXPECT_EQ(ReadIniText("www_path", "other", ini), "mine");
    ::close(ready[0]);
    ::close(ready[1]);
}

// A holder that keeps the lock past the wait: the writer writes nothing rather than erase the
// holder's rewrite, says so in the error log and in its answer, and writes once the lock is free.
class LockedIniStuckHolder : public testing::LogFolderFixture {};

TEST_F(LockedIniStuckHolder, TheWriterWritesNothingLogsItAndWritesOnceFree) {
    const std::string ini = folder.file("Setting.ini");
    WriteIniValue("General", "Close", "0", ini);
    const std::string before = folder.read("Setting.ini");
    // Switches the process log on, so that the failed lock reaches the log file read below.
    appSettings().optEnableLog_Process = 1;
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = Fork([&] {
        IniFileLock lock(ini);
        char c = 1;
        [[maybe_unused]] auto n = ::write(ready[1], &c, 1);
        // Blocks with the lock held until the parent sends a byte, so the parent's limited wait is
        // certain to run out.
        [[maybe_unused]] auto m = ::read(release[0], &c, 1);
    });
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    {
        LockedIniFile file(ini, 100);
        EXPECT_FALSE(file.locked());
        EXPECT_EQ(file.WriteValue("General", "Close", "1"), 0);
    }
    EXPECT_EQ(folder.read("Setting.ini"), before);
    EXPECT_EQ(logCounters().ErrorLogCounter, 1);
    // The file name comes from the fixture's clock: 5 December 2026, hour 09, gives 2026120509.
    EXPECT_NE(folder.read("2026120509_Debug.ini").find("IniFileLockError"), std::string::npos);

    ASSERT_EQ(::write(release[1], &c, 1), 1);
    // Once the child has ended its lock is gone, so the short wait below is enough.
    EXPECT_EQ(ExitCode(holder), 0);
    LockedIniFile file(ini, 100);
    EXPECT_TRUE(file.locked());
    EXPECT_EQ(file.WriteValue("General", "Close", "1"), 1);
    EXPECT_EQ(ReadIniText("General", "Close", ini), "1");
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
}

// Every way a locked write can fail is logged where it fails, whoever the caller is: a lock file
// that cannot be opened, and a file that cannot be written under the lock.
TEST(LockedIni, EveryFailureIsLogged) {
    struct Case {
        const char* name;
        const char* ini;     // in the folder
        const char* makeDir; // made first, in the folder ("" none)
        const char* tag;     // the entry logged
    };
    // In the first two rows the lock file cannot be opened: its folder is missing, or a folder
    // stands at its path. In the third the lock is gained but the ini path itself is a folder, so
    // the write fails and the tag differs.
    const Case cases[] = {
        {"folder missing", "Backup/Setting.ini", "", "IniFileLockError"},
        {"lock path is a folder", "Setting.ini", "Setting.ini.lock", "IniFileLockError"},
        {"file cannot be written", "cache.ini", "cache.ini", "WriteIniValueError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (*c.makeDir)
            std::filesystem::create_directories(folder / c.makeDir);
        std::vector<std::string> trapped;
        TrapsCollected collect([&](std::string_view, std::string_view tag, std::string_view) {
            trapped.emplace_back(tag);
        });
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(WriteIniValueLocked("UI", "OpenBrowserNow", "1", folder.file(c.ini)), 0);
        const std::string said = ::testing::internal::GetCapturedStderr();
        // Comparing the whole list also catches a failure that is logged twice.
        EXPECT_EQ(trapped, std::vector<std::string>{c.tag});
        EXPECT_NE(said.find(folder.file(c.ini)), std::string::npos) << said;
    }
}

// A try for a thread that must not wait: while another process holds the lock it returns at
// once, busy, writing and logging nothing; once the lock is free it takes it.
TEST(LockedIni, ATryReturnsAtOnceWhileAnotherProcessHoldsTheLock) {
    TempFolder folder;
    const std::string ini = folder.file("Setting.ini");
    WriteIniValue("General", "Close", "0", ini);
    std::vector<std::string> trapped;
    TrapsCollected collect([&](std::string_view, std::string_view tag, std::string_view) {
        trapped.emplace_back(tag);
    });
    test::ForeignIniLock holder(ini, std::chrono::seconds(20));
    // Fifty tries add up: even a wait of 0.4 seconds in each would use up the holder's 20 seconds
    // and make the Release below fail.
    for (int attempt = 0; attempt < 50; ++attempt) {
        LockedIniFile file(ini, TryLockOnce{});
        // busy tells a lock held elsewhere from one that could not be opened; locked is false in
        // both cases.
        EXPECT_TRUE(file.busy());
        EXPECT_FALSE(file.locked());
        EXPECT_EQ(file.WriteValue("General", "Close", "1"), 0);
    }
    ASSERT_TRUE(holder.Release()) << "the tries waited for the holder to give up";
    EXPECT_TRUE(trapped.empty()) << "a busy lock is no failure";
    EXPECT_EQ(ReadIniText("General", "Close", ini), "0");

    LockedIniFile file(ini, TryLockOnce{});
    EXPECT_FALSE(file.busy());
    EXPECT_EQ(file.WriteValue("General", "Close", "1"), 1);
    EXPECT_EQ(ReadIniText("General", "Close", ini), "1");
}

TEST(LockedIni, AMissingFolderWritesNothing) {
    TempFolder folder;
    const std::string ini = folder.file("Backup/Setting.ini");
    EXPECT_EQ(WriteIniValueLocked("General", "Close", "1", ini), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "Backup"));
    folder.write("Backup/Setting.ini", "[General]\r\nStage=0\r\n");
    EXPECT_EQ(WriteIniValueLocked("General", "Close", "1", ini), 1);
    // The new key goes to the end of its section and takes the CRLF line ends the file already
    // has.
    EXPECT_EQ(folder.read("Backup/Setting.ini"), "[General]\r\nStage=0\r\nClose=1\r\n");
}

} // namespace
} // namespace lokmar
