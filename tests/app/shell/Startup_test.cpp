/*
 * These tests drive the steps of a program start directly: making data folders, writing start
 * marks, choosing the first view, fitting the window, holding the instance lock, checking the
 * program folder and asking for the browser. They work on temporary program folders where files
 * are involved, then read back files, modes, return values and trapped errors. Where a second
 * holder or a stuck peer matters, a forked child plays it. It reports through its exit status or a
 * pipe, so the parent goes on only once the child's state is certain.
 */
#include "ProgramFolderFixture.h"
#include "TempProgramFolder.h"
#include "app/startup/InstanceLock.h"
#include "app/startup/ProgramFolderCheck.h"
#include "app/startup/ScreenFit.h"
#include "app/startup/StartFlags.h"
#include "app/startup/StartupPaths.h"
#include "app/startup/StartupRoute.h"
#include "core/AppSettings.h"
#include "core/DebugLog.h"
#include "core/ErrorTrap.h"
#include "core/Ini.h"
#include "core/LockedIni.h"
#include "support/OtherAccount.h"
#include "support/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <sys/wait.h>
#include <unistd.h>

namespace lokmar {
namespace {

TEST(StartupPaths, DataFoldersAreCreatedAndABlockedOneIsSkipped) {
    test::TempProgramFolder folder;
    // A plain file already holds the name debug, so no folder can be made there. The checks below
    // show that the other folders are made anyway and that the file survives.
    folder.write("debug", "a file where a folder should be");
    CreateDataFolders(folder.path().string());
    for (const char* made :
         {"temp/backup_restore", "Data/backup_restore", "services/root/cache", "services/setting"})
        EXPECT_TRUE(std::filesystem::is_directory(folder.path() / made)) << made;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "debug"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Restart"));
}

// The instance lock and the data folders come before the start narrows what holds a secret: the
// private folders they make are the owner's alone from the first instant, whatever the umask.
TEST(StartupPaths, AFirstStartMakesThePrivateFoldersTheOwnersAloneAtOnce) {
    test::TempProgramFolder folder;
    const std::string programFolder = folder.path().string();
    // With the umask at 0 nothing masks the modes, so the test sees exactly what the code asked
    // for: a folder made with 0777 would show as 0777. The umask belongs to the whole process,
    // hence the saved value.
    const mode_t old = ::umask(0);
    // A path that does not exist yields 0, which matches none of the expected modes, so a folder
    // that was not made fails the check too. lstat looks at the entry itself and does not follow a
    // symbolic link.
    const auto modeOf = [&](const char* path) {
        struct stat status {};
        return ::lstat(folder.file(path).c_str(), &status) == 0 ? status.st_mode & 07777 : 0u;
    };
    {
        // The mode of temp is checked between the lock and CreateDataFolders, so a later
        // tightening by the second step could not hide a folder that began too open.
        InstanceLock lock(InstanceLockPaths(programFolder));
        EXPECT_EQ(modeOf("temp"), 0700u);
        CreateDataFolders(programFolder);
    }
    ::umask(old);
    for (const char* made : {"temp", "Data", "Backup", "debug"})
        EXPECT_EQ(modeOf(made), 0700u) << made;
    // No secret there: the umask decides, as for any folder.
    EXPECT_EQ(modeOf("services/setting"), 0777u);
}

TEST(StartFlags, AStartWritesTheFourMarksInOrder) {
    test::TempProgramFolder folder;
    // Every mark starts with a value other than the one expected, for example Stage=2 against 1,
    // so an untouched line would fail. StartDelay is no start mark and must keep its 3.
    folder.write("Restart/Restart.ini",
                 "[Restart]\r\nStage=2\r\nStartOK=1\r\nRestartFlag=1\r\nSelfCloseOK=1\r\n"
                 "StartDelay=3\r\n");
    const std::string ini = folder.file("Restart/Restart.ini");
    WriteStartFlags(ini);
    for (const auto& [key, value] :
         {std::pair{"StartOK", "0"}, std::pair{"RestartFlag", "0"}, std::pair{"SelfCloseOK", "0"},
          std::pair{"Stage", "1"}, std::pair{"StartDelay", "3"}})
        EXPECT_EQ(ReadIniValue("Restart", key, ini), value) << key;
    // Only StartOK moves, from 0 to 1; Stage stays at the 1 written by WriteStartFlags.
    MarkStartOK(ini);
    EXPECT_EQ(ReadIniValue("Restart", "StartOK", ini), "1");
    EXPECT_EQ(ReadIniValue("Restart", "Stage", ini), "1");
}

TEST(StartFlags, FreshFileHoldsTheMarksInTheirOrder) {
    test::TempProgramFolder folder;
    // WriteStartFlags does not make this folder itself; without it nothing is written, as the next
    // test shows.
    std::filesystem::create_directories(folder.path() / "Restart");
    WriteStartFlags(folder.file("Restart/Restart.ini"));
    // Comparing the whole text fixes the order of the marks, the CRLF line ends and the absence of
    // other lines, none of which a lookup by key would reveal.
    EXPECT_EQ(folder.read("Restart/Restart.ini"),
              "[Restart]\r\nStartOK=0\r\nRestartFlag=0\r\nSelfCloseOK=0\r\nStage=1\r\n");
}

TEST(StartFlags, WithoutTheRestartFolderNothingIsWrittenAndEachMarkIsLogged) {
    test::TempProgramFolder folder;
    appPaths() = AppPathsFor(folder.path().string());
    appSettings().optEnableLog_Process = 1;
    // The counter is shared by the process and may already have counted errors of other tests, so
    // only the difference is compared.
    const int before = logCounters().ErrorLogCounter;
    WriteStartFlags(folder.file("Restart/Restart.ini"));
    MarkStartOK(folder.file("Restart/Restart.ini"));
    appSettings().optEnableLog_Process = 0;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Restart"));
    // Four failures come from WriteStartFlags and one from MarkStartOK.
    EXPECT_EQ(logCounters().ErrorLogCounter - before, 5);
}

// A peer that holds Restart.ini's lock and never lets go holds a start, or a close, for one
// wait: the marks of each share it, where each mark used to wait on its own (four and three
// times as long). Every mark that could not be written is logged; a mark of another file whose
// lock is free is still written.
TEST(StartFlags, AStuckPeerHoldsAStartOrACloseForOneWaitAndEveryMarkIsLogged) {
    test::TempProgramFolder folder;
    std::filesystem::create_directories(folder.path() / "Restart");
    std::filesystem::create_directories(folder.path() / "Backup");
    const AppPaths paths = AppPathsFor(folder.path().string());
    // The child writes to ready once it has constructed its lock, and the parent writes to release
    // when the child may end.
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        // The lock object lives until the child ends, because the child blocks in read below and
        // then leaves through _exit, which runs no destructors.
        IniFileLock lock(paths.RestartIniPath);
        char c = 1;
        [[maybe_unused]] auto n = ::write(ready[1], &c, 1);
        [[maybe_unused]] auto m = ::read(release[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has the lock. Without this the first marks could be written before
    // there is anything to wait for.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    struct Road {
        const char* name;
        std::function<bool()> marks;
        // How many marks go to Restart.ini, and so how many lock failures are expected. The close
        // also writes a mark to another file, which is not counted here.
        int restartMarks;
    };
    const Road roads[] = {
        {"start", [&] { return WriteStartFlags(paths.RestartIniPath); }, 4},
        {"close", [&] { return WriteShutdownFlags(paths, true, false); }, 3},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        int lockFailures = 0;
        // The comparison adds 1 for a matching tag and 0 for others. Counter and collector are
        // made anew for each road, so the start's 4 failures do not leak into the close's 3.
        TrapsCollected collect([&](std::string_view, std::string_view tag, std::string_view) {
            lockFailures += tag == "IniFileLockError";
        });
        ::testing::internal::CaptureStderr();
        // The steady clock is not moved by changes to the system time, which could otherwise
        // distort the measured wait.
        const auto began = std::chrono::steady_clock::now();
        EXPECT_FALSE(road.marks());
        const auto took = std::chrono::steady_clock::now() - began;
        ::testing::internal::GetCapturedStderr();
        EXPECT_LT(took, std::chrono::seconds(45));
        EXPECT_EQ(lockFailures, road.restartMarks);
    }
    // Read while the child still holds Restart.ini: the close returned false, yet its mark in the
    // backup settings was written.
    EXPECT_EQ(ReadIniValue("General", "Close", paths.BackupSettingIniPath), "1");
    ASSERT_EQ(::write(release[1], &c, 1), 1);
    int status = 0;
    ::waitpid(holder, &status, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
}

TEST(StartupRoute, IdentityDecisionTable) {
    // The first three fields are the input, the rest the expected decision. With {0, 0, false} the
    // check runs and finds no tables, so the route is TablesMissing with caption 3, and the
    // first-start value goes from 0 to 1 in memory. With {1, 1, false} that value goes from 1 to
    // 0.
    struct Case {
        int lite, firstStart;
        bool tables;
        StartupRoute route;
        int caption, firstInMemory;
        bool checkRuns;
    };
    const Case cases[] = {
        {1, 0, false, StartupRoute::MainWindow, 0, 0, false},
        {1, 1, false, StartupRoute::MainWindow, 0, 0, false}, // utility never shows the page
        {0, 1, true, StartupRoute::SetupPage, 1, 1, false},
        {0, 0, false, StartupRoute::TablesMissing, 3, 1, true},
        {0, 0, true, StartupRoute::MainWindow, 0, 0, true},
        {2, 0, true, StartupRoute::MainWindow, 0, 0, true}, // anything but 1 is the manager
    };
    for (const Case& c : cases) {
        // Records whether the table check was called at all. It must not be when lite is 1 or a
        // first start is due, since the route is then settled without it.
        bool checked = false;
        const auto decision = DecideStartupRoute(c.lite, c.firstStart, [&] {
            checked = true;
            return c.tables;
        });
        EXPECT_EQ(decision.route, c.route) << c.lite << c.firstStart << c.tables;
        EXPECT_EQ(decision.captionMessage, c.caption);
        EXPECT_EQ(decision.optFirstTimeStart, c.firstInMemory);
        EXPECT_EQ(checked, c.checkRuns);
    }
}

TEST(ScreenFit, SmallScreenShrinksTheWindowAndSaysSo) {
    const WindowSize configured{1024, 680, 1024 * 15, 680 * 15};
    // The screen is passed in twips together with 15 twips per pixel on each axis: 800 * 15 =
    // 12000 twips give back 800 pixels, and both units of the result must agree.
    const auto fit = FitWindowToScreen(configured, 800 * 15, 600 * 15, 15, 15);
    ASSERT_TRUE(fit.reduced);
    EXPECT_EQ(fit.message, "Unable to apply the application resolution setting:1024x680.\r\n"
                           "Screen resolution is used.");
    EXPECT_EQ(fit.size.appWidth, 800);
    EXPECT_EQ(fit.size.appHeight, 600);
    EXPECT_EQ(fit.size.appWidthTwips, 12000);
}

TEST(ScreenFit, LargeEnoughScreenKeepsTheConfiguredSize) {
    const WindowSize configured{1024, 680, 1024 * 15, 680 * 15};
    // The screen equals the configured size exactly, 15360 by 10200 twips, and that still counts
    // as fitting. In the last check the width is ample, but 600 pixels of height fall short of
    // 680.
    const auto fit = FitWindowToScreen(configured, 1024 * 15, 680 * 15, 15, 15);
    EXPECT_FALSE(fit.reduced);
    EXPECT_TRUE(fit.message.empty());
    EXPECT_EQ(fit.size.appWidth, 1024);
    // One dimension too small is enough.
    EXPECT_TRUE(FitWindowToScreen(configured, 2000 * 15, 600 * 15, 15, 15).reduced);
}

TEST(InstanceLock, SecondHolderInAnotherProcessIsRefusedUntilTheFirstEnds) {
    test::TempProgramFolder folder;
    const std::string lockPath = folder.file("temp/LokmarUtilities.lock");
    // Held by pointer so that the lock can be given up in the middle of the test, between the two
    // probes.
    auto first = std::make_unique<InstanceLock>(lockPath);
    ASSERT_FALSE(first->AnotherInstanceRuns());
    // The child tries to take the same lock and returns the answer as its exit status: 1 for
    // refused, 0 for obtained. Leaving through _exit keeps it from running the rest of the test
    // program.
    auto probeFromChild = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            InstanceLock second(lockPath);
            ::_exit(second.AnotherInstanceRuns() ? 1 : 0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WEXITSTATUS(status) == 1;
    };
    EXPECT_TRUE(probeFromChild());
    first.reset();
    EXPECT_FALSE(probeFromChild());
}

TEST(InstanceLock, ProgramFoldersDoNotSeeEachOther) {
    test::TempProgramFolder a, b;
    // Both locks are held at the same time under the same file name, so only the folder tells them
    // apart.
    InstanceLock first(a.file("temp/LokmarUtilities.lock"));
    InstanceLock other(b.file("temp/LokmarUtilities.lock"));
    EXPECT_FALSE(first.AnotherInstanceRuns());
    EXPECT_FALSE(other.AnotherInstanceRuns());
}

// The lock of a folder that cannot be written lies in the runtime folder, keyed by the program
// folder: a second start there is still refused, and another folder is not.
TEST(InstanceLock, AFolderThatCannotBeWrittenStillRunsOnce) {
    test::TempProgramFolder folder, other, runtime;
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // The value is copied because a later setenv may invalidate the pointer from getenv. After
    // that the pointer serves only to tell a variable that was unset from one that was empty.
    const std::string savedRuntime = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    {
        test::ReadOnlyFolder readOnly(folder.path());
        if (!readOnly.Usable())
            GTEST_SKIP() << "no way to make a folder read-only here";
        auto first = std::make_unique<InstanceLock>(InstanceLockPaths(folder.path().string()));
        ASSERT_FALSE(first->AnotherInstanceRuns());
        // Together with the next check this shows that a lock is really held, and that it does not
        // lie in the program folder.
        EXPECT_FALSE(first->Unguarded());
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "temp"));
        auto probeFromChild = [](const std::string& programFolder) {
            const pid_t child = ::fork();
            if (child == 0) {
                // The child works out the lock paths for itself, as a second start would, so the
                // test also covers that both processes arrive at the same place.
                InstanceLock second(InstanceLockPaths(programFolder));
                ::_exit(second.AnotherInstanceRuns() ? 1 : 0);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            return WEXITSTATUS(status) == 1;
        };
        EXPECT_TRUE(probeFromChild(folder.path().string()));
        EXPECT_FALSE(probeFromChild(other.path().string()));
        first.reset();
        EXPECT_FALSE(probeFromChild(folder.path().string()));
    }
    if (saved)
        ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

// An environment variable set or removed for one scope.
class ScopedEnvironment {
public:
    // A null value removes the variable for the scope. The old value is read and copied before the
    // change, as it could not be recovered afterwards.
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A copy would restore the old value a second time, possibly after someone else had changed
    // the variable.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char* name_;
    // Empty optional means the variable was not set and is to be removed again, which differs from
    // a variable set to an empty text.
    std::optional<std::string> old_;
};

// Another local account makes and locks every lock file it can before a start, where that
// start will look for them (folders on the way made as well, open to all); it holds them until
// it is ended. The parent learns through a pipe when the child is done.
pid_t HoldLocksAs(const test::OtherAccount& account, const std::vector<std::string>& paths) {
    // All strings are prepared before the fork, so the child's loop needs only plain pointers and
    // system calls.
    std::vector<const char*> files, folders;
    std::vector<std::string> parents;
    for (const std::string& path : paths)
        parents.push_back(std::filesystem::path(path).parent_path().string());
    // The pointers are taken in a second loop, after parents has its final size. Growing that
    // vector moves its strings, which can leave earlier c_str pointers dangling.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        files.push_back(paths[i].c_str());
        folders.push_back(parents[i].c_str());
    }
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        // If the switch of account fails, the child ends without writing to the pipe, which the
        // parent notices as an end of file.
        if (!test::BecomeInChild(account))
            ::_exit(2);
        for (std::size_t i = 0; i < files.size(); ++i) {
            ::mkdir(folders[i], 0777);
            ::chmod(folders[i], 0777);
            // A path that cannot be opened is passed over. Descriptors stay open on purpose, since
            // closing one would drop its flock, and LOCK_NB keeps the child from hanging on a lock
            // already held.
            const int fd = ::open(files[i], O_RDONLY | O_CREAT, 0644);
            if (fd >= 0)
                ::flock(fd, LOCK_EX | LOCK_NB);
        }
        const char done = 1;
        (void)!::write(ready[1], &done, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char done = 0;
    // The parent has closed its own write end, so a child that dies early makes read return 0
    // instead of blocking for ever. The child is then reaped here.
    const bool told = ::read(ready[0], &done, 1) == 1;
    ::close(ready[0]);
    if (!told) {
        ::waitpid(child, nullptr, 0);
        return -1;
    }
    // The child is still paused and holding its locks; the caller has to kill it and wait for it.
    return child;
}

// Without $XDG_RUNTIME_DIR (a service, su, a cron job) the system's temp folder is shared by
// every account; the program folder is open for every account to enter, as an installation is.
// Whatever another account makes or locks there first, a start is not taken for a second one,
// and each lock file is the program's account's alone in a folder only it can write.
TEST(InstanceLock, AnotherAccountCannotTakeTheLockFirst) {
    const std::optional<test::OtherAccount> other = test::AnotherLocalAccount();
    if (!other)
        GTEST_SKIP() << "acting as another account needs root";
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        bool earlierRun; // the lock files of an earlier start are there
    } cases[] = {{"lock files of an earlier start", true},
                 {"the folder of the runtime lock made by the other account first", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder shared; // stands for /tmp
        test::TempProgramFolder folder;
        // Mode 01777 lets every account create entries, while the sticky bit stops ordinary
        // accounts from removing or renaming those of others.
        fs::permissions(shared.path(), fs::perms(01777));
        fs::permissions(folder.path(), fs::perms(0755));
        const ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", nullptr);
        const ScopedEnvironment temp("TMPDIR", shared.path().c_str());
        const std::string programFolder = folder.path().string();

        const std::vector<std::string> paths = InstanceLockPaths(programFolder);
        ASSERT_FALSE(paths.empty());
        if (c.earlierRun) {
            // This lock ends with the branch, so its files stay behind but nobody holds them when
            // the other account arrives.
            InstanceLock earlier(paths);
            ASSERT_FALSE(earlier.AnotherInstanceRuns());
        } else {
            // Clears what may already lie at these paths, files first because fs::remove takes
            // only an empty folder. The shared folder itself is spared if the second path lies
            // directly in it.
            for (const std::string& path : paths)
                fs::remove(path);
            if (paths.size() > 1 && fs::path(paths[1]).parent_path() != shared.path())
                fs::remove(fs::path(paths[1]).parent_path());
        }

        const pid_t holder = HoldLocksAs(*other, paths);
        ASSERT_GT(holder, 0);
        {
            // The paths are asked for again instead of reusing the earlier list, since what the
            // other account has made may change the answer.
            InstanceLock start(InstanceLockPaths(programFolder));
            EXPECT_FALSE(start.AnotherInstanceRuns());
            EXPECT_FALSE(start.Unguarded());
        }
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);

        // The holder is dead by now, so this looks at what the start left behind.
        for (const std::string& path : InstanceLockPaths(programFolder)) {
            SCOPED_TRACE(path);
            struct stat file {
            }, parent{};
            ASSERT_EQ(::stat(path.c_str(), &file), 0);
            ASSERT_EQ(::stat(fs::path(path).parent_path().c_str(), &parent), 0);
            EXPECT_EQ(file.st_uid, ::geteuid());
            // No permission at all for group and others on the file. The folder may be readable
            // but not writable by them: 0755 & 022 is 0 and passes, 0775 & 022 is 020 and fails.
            EXPECT_EQ(file.st_mode & 077, 0u);
            EXPECT_EQ(parent.st_uid, ::geteuid());
            EXPECT_EQ(parent.st_mode & 022, 0u);
        }
    }
}

TEST(ProgramFolderCheck, NamesEachMissingPieceAndAFolderThatCannotBeWritten) {
    test::TempProgramFolder folder;
    test::MakeManagerFolderComplete(folder.path());
    const std::string root = folder.path().string();
    EXPECT_EQ(ProgramFolderProblems(root, true), std::vector<std::string>{});

    for (const ManagerPiece& piece : kManagerPieces) {
        const std::filesystem::path file = folder.path() / piece.path;
        // Each piece is moved aside and put back within its round, so exactly one is missing at a
        // time and exactly one problem is expected.
        const std::filesystem::path aside = file.string() + ".aside";
        std::filesystem::rename(file, aside);
        EXPECT_EQ(ProgramFolderProblems(root, true),
                  std::vector<std::string>{file.string() + " is missing: " + piece.without + "."});
        // The utility identity needs neither the web server nor the backup engine.
        EXPECT_EQ(ProgramFolderProblems(root, false), std::vector<std::string>{});
        std::filesystem::rename(aside, file);
    }

    test::ReadOnlyFolder readOnly(folder.path());
    if (!readOnly.Usable())
        GTEST_SKIP() << "no way to make a folder read-only here";
    const auto problems = ProgramFolderProblems(root, false);
    ASSERT_EQ(problems.size(), 1u);
    // Searching with rfind from position 0 tests for a prefix. The text after the bracket is left
    // open and only shown on failure.
    EXPECT_EQ(problems[0].rfind("The program folder " + root + " cannot be written (", 0), 0u)
        << problems[0];
}

TEST(OpenBrowserNow, IsMarkedInSectionUI) {
    test::TempProgramFolder folder;
    // The folder has to be there first; the next test shows the mark failing without it.
    std::filesystem::create_directories(folder.path() / "temp");
    EXPECT_TRUE(MarkOpenBrowserNow(folder.file("temp/cache.ini")));
    EXPECT_EQ(ReadIniValue("UI", "OpenBrowserNow", folder.file("temp/cache.ini")), "1");
}

// The request that could not be written says so, in the log and on standard error.
TEST(OpenBrowserNow, AFailedMarkIsLogged) {
    test::TempProgramFolder folder;
    std::vector<std::string> trapped;
    TrapsCollected collect([&](std::string_view, std::string_view tag, std::string_view) {
        // The tag arrives as a view, so it is copied into a string that can be compared after the
        // callback has returned.
        trapped.emplace_back(tag);
    });
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(MarkOpenBrowserNow(folder.file("no-temp/cache.ini")));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("no-temp/cache.ini"),
              std::string::npos);
    // Comparing the whole list also proves that the failure is reported once and under no second
    // tag.
    EXPECT_EQ(trapped, std::vector<std::string>{"IniFileLockError"});
}

} // namespace
} // namespace lokmar
