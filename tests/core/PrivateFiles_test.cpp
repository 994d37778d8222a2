// What holds or lists a secret is the program's account's alone from its first byte, whatever
// the umask, and what an older version left open is narrowed.
#include "core/PrivateFiles.h"

#include "core/AtomicFile.h"
#include "core/Ini.h"
#include "core/LockedIni.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace lokmar {
namespace {

namespace fs = std::filesystem;

// The widest umask a user may have: every file left to it would be open to all.
class WideUmask {
public:
    WideUmask() : old_(::umask(0)) {}
    ~WideUmask() { ::umask(old_); }
    WideUmask(const WideUmask&) = delete;
    WideUmask& operator=(const WideUmask&) = delete;

private:
    mode_t old_;
};

unsigned ModeOf(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(PrivateFiles, TheStartNarrowsWhatHoldsASecretOnceAndNothingElse) {
    test::TempFolder folder;
    struct Entry {
        const char* path;
        unsigned mode;
        unsigned after; // 0: left as it was
    };
    const Entry entries[] = {
        {"Setting.ini", 0644, 0600},
        {"Data", 0755, 0700},
        {"Data/DBConnect.ini", 0666, 0600},
        {"Backup", 0775, 0700},
        {"Backup/Setting.ini", 0644, 0600},
        {"temp", 0755, 0700},
        {"debug", 0777, 0700},
        {"DEBUG_IOLIST.txt", 0644, 0600},
        {"services/root/Models/Model.ini", 0640, 0600},
        {"2026121809_Debug.ini", 0644, 0600},
        {"2026121809_Debug_IO.ini", 0604, 0600},
        {"Backup/LokmarManager_BackupEngine", 0755, 0}, // inside a private folder already
        {"services/setting/httpd.conf", 0644, 0},       // no secret in it
        {"services/root/index.php", 0644, 0},           // the workers read it
        {"notes_Debug.ini", 0644, 0},                   // no log of the program's
    };
    for (const Entry& entry : entries) {
        const std::string path = folder.file(entry.path);
        if (fs::path(entry.path).has_extension() || std::string(entry.path).ends_with("Engine"))
            folder.write(entry.path, "x");
        else
            fs::create_directories(path);
    }
    for (const Entry& entry : entries)
        ::chmod(folder.file(entry.path).c_str(), entry.mode);

    std::vector<std::string> narrowed = NarrowPrivatePlaces(folder.path().string());
    std::sort(narrowed.begin(), narrowed.end());
    std::vector<std::string> expected;
    for (const Entry& entry : entries) {
        EXPECT_EQ(ModeOf(folder.file(entry.path)), entry.after ? entry.after : entry.mode)
            << entry.path;
        if (entry.after)
            expected.push_back(folder.file(entry.path));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(narrowed, expected);
    EXPECT_TRUE(NarrowPrivatePlaces(folder.path().string()).empty()) << "told once";
}

TEST(PrivateFiles, ALinkInAPrivatePlaceIsNotFollowed) {
    test::TempFolder folder;
    folder.write("elsewhere/shared.txt", "x");
    ::chmod(folder.file("elsewhere/shared.txt").c_str(), 0644);
    fs::create_symlink(folder.file("elsewhere/shared.txt"), folder.file("Setting.ini"));
    fs::create_symlink(folder.file("elsewhere"), folder.file("Data"));
    ::chmod(folder.file("elsewhere").c_str(), 0755);
    EXPECT_TRUE(NarrowPrivatePlaces(folder.path().string()).empty());
    EXPECT_EQ(ModeOf(folder.file("elsewhere/shared.txt")), 0644u);
    EXPECT_EQ(ModeOf(folder.file("elsewhere")), 0755u);
}

TEST(PrivateFiles, AppendsGoToAFileOfTheOwnersAloneWhateverTheUmask) {
    const WideUmask wide;
    test::TempFolder folder;
    {
        const UniqueFd created = OpenPrivateForAppend(folder.file("new.log"));
        ASSERT_TRUE(created);
    }
    EXPECT_EQ(ModeOf(folder.file("new.log")), kPrivateFileMode);
    folder.write("old.log", "kept\n");
    ::chmod(folder.file("old.log").c_str(), 0666);
    {
        const UniqueFd old = OpenPrivateForAppend(folder.file("old.log"));
        ASSERT_TRUE(old);
        ASSERT_EQ(::write(old.get(), "more\n", 5), 5);
    }
    EXPECT_EQ(ModeOf(folder.file("old.log")), kPrivateFileMode);
    EXPECT_EQ(folder.read("old.log"), "kept\nmore\n");
}

TEST(PrivateFiles, TheCacheFolderIsReachedByNameButNeverListed) {
    const WideUmask wide;
    test::TempFolder folder;
    const std::string cache = folder.file("root/cache");
    ASSERT_TRUE(MakeReachByNameFolder(cache, std::nullopt));
    EXPECT_EQ(ModeOf(cache), 0700u);
    ::chmod(cache.c_str(), 0755); // as an older version left it
    ASSERT_TRUE(MakeReachByNameFolder(cache, Account{::geteuid(), ::getegid()}));
    EXPECT_EQ(ModeOf(cache), 0700u) << "the workers are the program's own account";
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the folder to another account's group needs root";
    ASSERT_TRUE(MakeReachByNameFolder(cache, Account{4321, 4322}));
    struct stat status {};
    ASSERT_EQ(::stat(cache.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0710u);
    EXPECT_EQ(status.st_gid, 4322u);
    EXPECT_EQ(status.st_uid, 0u);
}

TEST(PrivateFiles, TheLockBesideAnIniFileIsTheOwnersAlone) {
    const WideUmask wide;
    test::TempFolder folder;
    ASSERT_EQ(WriteIniValueLocked("InstantBackup", "File", "/x/backup_1_a.dump",
                                  folder.file("Setting.ini")),
              1);
    EXPECT_EQ(ModeOf(folder.file("Setting.ini.lock")), 0600u);
}

// An atomic rewrite of a file only its owner may read: the temporary file beside it, which
// holds the whole new content before the rename, is the owner's alone from its creation. The
// test watches the folder and looks at each temporary file while the writer fills it.
TEST(PrivateFiles, AnAtomicRewriteOfAPrivateFileNeverShowsItsContentToOthers) {
    const WideUmask wide;
    test::TempFolder folder;
    const std::string target = folder.file("Setting.ini");
    folder.write("Setting.ini", "[InstantBackup]\nFile=\n");
    ::chmod(target.c_str(), 0600);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder.path().c_str(), IN_CREATE), 0);
    // Large enough that the writer is still at work when the watcher looks.
    const std::string content(32 << 20, 'x');
    std::vector<unsigned> seen;
    for (int attempt = 0; attempt < 5 && seen.empty(); ++attempt) {
        std::thread writer([&] { EXPECT_TRUE(ReplaceFileAtomically(target, content)); });
        alignas(inotify_event) char buffer[4096];
        const ssize_t got = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const std::string name = event->len ? event->name : "";
            if (name.find(".tmp") != std::string::npos) {
                if (const unsigned mode = ModeOf(folder.file(name)); mode != 0)
                    seen.push_back(mode);
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        writer.join();
    }
    ::close(watch);
    ASSERT_FALSE(seen.empty()) << "the writer was never caught at work";
    for (const unsigned mode : seen)
        EXPECT_EQ(mode, 0600u);
    EXPECT_EQ(ModeOf(target), 0600u);
}

} // namespace
} // namespace lokmar
