#include "web/BackupEngineRun.h"

#include "core/Ini.h"
#include "core/LockedIni.h"
#include "db/OdbcConnectionString.h"
#include "platform/ExecWords.h"
#include "web/BackupHandOver.h"

#include <charconv>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace lokmar {

namespace fs = std::filesystem;

namespace {

constexpr const char* kStage = "Stage";
constexpr const char* kFile = "File";

// A value of a password file line: ":" and "\" escaped with "\".
std::string PassFileValue(const std::string& value) {
    std::string escaped;
    for (char c : value) {
        if (c == ':' || c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

std::string RandomName() {
    std::random_device random;
    static const char digits[] = "0123456789abcdef";
    std::string name;
    for (int i = 0; i < 24; ++i) {
        name += digits[random() % 16];
    }
    return name;
}

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return text;
}

// A file that exists only for one tool run, created 0600 and removed with this object.
class PasswordFile {
public:
    PasswordFile(const std::string& folder, const std::string& password) {
        path_ = folder + "/.pgpass-" + RandomName();
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            path_.clear();
            return;
        }
        const std::string line = "*:*:*:*:" + PassFileValue(password) + "\n";
        const bool written =
            ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        ::close(fd);
        if (!written) {
            remove();
        }
    }
    ~PasswordFile() { remove(); }
    PasswordFile(const PasswordFile&) = delete;
    PasswordFile& operator=(const PasswordFile&) = delete;
    const std::string& path() const { return path_; }

private:
    void remove() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
            path_.clear();
        }
    }
    std::string path_;
};

std::string Param(const PgConnectParams& params, const std::string& keyword) {
    for (const auto& [key, value] : params) {
        if (key == keyword) {
            return value;
        }
    }
    return {};
}

// The tools read --dbname as connection settings whenever it holds "=": a name such as
// "dbname=other host=elsewhere" would choose another database and server. Inside a connection
// string that sets dbname alone, quoted, every name is only a name.
std::string DatabaseOnly(const std::string& name) {
    std::string quoted = "dbname='";
    for (char c : name) {
        if (c == '\'' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "'";
}

// The tool's exit status, or -1 when it failed or did not end within limit; then it is ended
// (a dump waiting for a lock the whole time would otherwise hold every later request back).
int WaitForTool(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (ended < 0 && errno != EINTR) {
            return -1;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(-pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace

bool IsCustomFormatDump(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    char magic[5] = {};
    return in.read(magic, 5) && std::string(magic, 5) == "PGDMP";
}

BackupEngineRun::BackupEngineRun(std::string settingIniPath, std::string backupFolder,
                                 std::string connectionString)
    : settingIniPath_(std::move(settingIniPath)), backupFolder_(std::move(backupFolder)),
      connectionString_(std::move(connectionString)) {}

int BackupEngineRun::runTool(const std::string& tool, std::vector<std::string> arguments) {
    const auto params = PgParamsFromConnectionString(connectionString_);
    if (!params || !MissingConnectionAttributes(*params).empty()) {
        return -1;
    }
    fs::create_directories(backupFolder_);
    PasswordFile passFile(backupFolder_, Param(*params, "password"));
    if (passFile.path().empty()) {
        return -1;
    }
    std::vector<std::string> argv{tool, "--no-password", "--host=" + Param(*params, "host"),
                                  "--username=" + Param(*params, "user")};
    if (const std::string port = Param(*params, "port"); !port.empty()) {
        argv.push_back("--port=" + port);
    }
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The tools get no libpq variable of ours but the password file.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::string_view(*e).rfind("PG", 0) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back("PGPASSFILE=" + passFile.path());
    env.push_back("PGCONNECT_TIMEOUT=10");
    std::vector<char*> argp = ExecWords(argv);
    std::vector<char*> envp = ExecWords(env);
    // A group of its own, so that ending a tool that outlived its time ends all of it.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawnp(&pid, tool.c_str(), nullptr, &attributes, argp.data(), envp.data());
    ::posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        return -1;
    }
    return WaitForTool(pid, ToolTimeLimit());
}

std::chrono::seconds BackupEngineRun::ToolTimeLimit() const {
    return ToolTimeLimitOf(settingIniPath_);
}

std::chrono::seconds ToolTimeLimitOf(const std::string& settingIniPath) {
    const std::string text =
        ReadIniText("General", BackupEngineRun::kToolTimeLimitKey, settingIniPath);
    int seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || seconds <= 0) {
        return BackupEngineRun::kDefaultToolTimeLimit;
    }
    return std::chrono::seconds(seconds);
}

std::string BackupEngineRun::Backup() {
    const auto params = PgParamsFromConnectionString(connectionString_);
    const std::string database = params ? Param(*params, "dbname") : "";
    const std::string file =
        backupFolder_ + "/backup_" + Timestamp() + "_" + RandomName() + ".dump";
    if (database.empty() ||
        runTool("pg_dump", {"--format=custom", "--exclude-table=request_response", "--file=" + file,
                            "--dbname=" + DatabaseOnly(database)}) != 0 ||
        !IsCustomFormatDump(file)) {
        std::error_code ignored;
        fs::remove(file, ignored);
        return {};
    }
    ::chmod(file.c_str(), 0600);
    return file;
}

bool BackupEngineRun::Restore(const std::string& file) {
    const auto params = PgParamsFromConnectionString(connectionString_);
    const std::string database = params ? Param(*params, "dbname") : "";
    return !database.empty() && IsCustomFormatDump(file) &&
           runTool("pg_restore", {"--clean", "--if-exists", "--single-transaction",
                                  "--dbname=" + DatabaseOnly(database), file}) == 0;
}

// The program rewrites the hand-over file too: each result goes in under the file's lock, its
// File before its Stage, so the program never reads a finished Stage with a stale File.
bool BackupEngineRun::Step() {
    bool worked = false;
    if (unwrittenBackup_ || ReadIniText(BackupHandOver::kBackup, kStage, settingIniPath_) == "1") {
        const std::string file = unwrittenBackup_ ? *std::exchange(unwrittenBackup_, {}) : Backup();
        if (!handBackupResult(file))
            unwrittenBackup_ = file;
        worked = true;
    }
    if (unwrittenRestore_ ||
        ReadIniText(BackupHandOver::kRestore, kStage, settingIniPath_) == "1") {
        const bool restored =
            unwrittenRestore_
                ? *std::exchange(unwrittenRestore_, {})
                : Restore(ReadIniText(BackupHandOver::kRestore, kFile, settingIniPath_));
        if (!handRestoreResult(restored))
            unwrittenRestore_ = restored;
        worked = true;
    }
    return worked;
}

bool BackupEngineRun::handBackupResult(const std::string& file) {
    LockedIniFile hand(settingIniPath_);
    return hand.WriteValue(BackupHandOver::kBackup, kFile, file) == 1 &&
           hand.WriteValue(BackupHandOver::kBackup, kStage, "0") == 1;
}

bool BackupEngineRun::handRestoreResult(bool restored) {
    LockedIniFile hand(settingIniPath_);
    if (restored && hand.WriteValue(BackupHandOver::kRestore, kFile, "") != 1)
        return false;
    return hand.WriteValue(BackupHandOver::kRestore, kStage, "0") == 1;
}

bool BackupEngineRun::CloseAsked() {
    LockedIniFile hand(settingIniPath_);
    if (hand.ReadText("General", "Close") != "1") {
        return false;
    }
    // The engine closes as asked even when the flag stays (logged where it failed): a request
    // written before the next start's close is still served by the last step.
    [[maybe_unused]] const int reset = hand.WriteValue("General", "Close", "0");
    return true;
}

int RunBackupEngine(BackupEngineRun& engine, std::chrono::milliseconds pollEvery,
                    std::chrono::seconds idleLimit) {
    auto lastWork = std::chrono::steady_clock::now();
    for (;;) {
        if (engine.Step()) {
            lastWork = std::chrono::steady_clock::now();
        }
        // A request written just before the close is still served.
        if (engine.CloseAsked() || std::chrono::steady_clock::now() - lastWork > idleLimit) {
            engine.Step();
            return 0;
        }
        std::this_thread::sleep_for(pollEvery);
    }
}

} // namespace lokmar
