// The first road end to end: the real program in a temporary program folder finds a simulated
// handle on COM7, reads it, loses it and finds it again; in the manager identity it mirrors the
// handle into a real PostgreSQL.
#include "Catalogue.h"
#include "TestServer.h"
#include "core/Ini.h"
#include "db/SchemaAdmin.h"
#include "sim/SimulatedHandle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace lokmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kHandleId = "LMID-0000000007A";

// A program folder with its own copy of the program, the shipped settings with short waiting
// times, and the simulated handle linked as COM7.
class RoadFolder {
public:
    explicit RoadFolder(const std::map<std::string, std::string>& application) {
        std::string pattern = (fs::temp_directory_path() / "lokmar-road-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            throw std::runtime_error("mkdtemp");
        }
        path_ = pattern;
        fs::copy_file(fs::path(LOKMAR_PROGRAM_DIR) / "LokmarUtilities", path_ / "LokmarUtilities");
        fs::copy_file(fs::path(LOKMAR_SOURCE_DIR) / "dist/Setting.ini", path_ / "Setting.ini");
        fs::create_directories(path_ / "Restart");
        fs::create_directories(path_ / "dosdevices");
        std::map<std::string, std::string> keys{{"optAutoConnectCOM", "7"},
                                                {"optShowInSysTray", "0"},
                                                {"optCmdResponseTime1", "100"},
                                                {"optCmdResponseTime2", "100"},
                                                {"optScanCOMInterval", "1000"},
                                                {"optConnectionHeartBeatInterval", "1000"},
                                                {"optConnectionDiscoverInterval", "1000"},
                                                {"MaxCardAddress", "54"}};
        for (const auto& [key, value] : application) {
            keys[key] = value;
        }
        for (const auto& [key, value] : keys) {
            WriteIniValue("Application", key, value, file("Setting.ini"));
        }
        std::ofstream(path_ / "screen.json")
            << R"({"screens":[{"name":"e2e","x":0,"y":0,"width":1600,"height":1000,)"
            << R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
    }
    ~RoadFolder() {
        stop();
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string file(const std::string& relative) const { return (path_ / relative).string(); }
    fs::path dosdevices() const { return path_ / "dosdevices"; }

    void start() {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::string_view(*e).rfind("QT_QPA_PLATFORM=", 0) != 0) {
                env.emplace_back(*e);
            }
        }
        env.push_back("QT_QPA_PLATFORM=offscreen:configfile=" + file("screen.json"));
        std::vector<char*> envp;
        for (auto& entry : env) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::string program = file("LokmarUtilities");
        char* argv[] = {program.data(), nullptr};
        if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
            throw std::runtime_error("cannot start the program");
        }
    }
    // SIGTERM closes the program by its ordinary close; its exit status, or nothing.
    std::optional<int> stop() {
        if (pid_ <= 0) {
            return std::nullopt;
        }
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 750; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
        return std::nullopt;
    }

private:
    fs::path path_;
    pid_t pid_ = 0;
};

sim::HandleState configuredHandle() {
    sim::HandleState state;
    const std::map<int, std::string> fields{{0x00, kHandleId},
                                            {0x01, "01"
                                                   "1"},
                                            {0x02, "Model 1"},
                                            {0x03, "SN-0007"},
                                            {0x04, "Rack door A"},
                                            {0x05, "front"},
                                            {0x06, "Zone 1"},
                                            {0x07, "Rack 7"},
                                            {0x08, "261205090703"},
                                            {0x09, "123456"},
                                            {0x0A, "1101"},
                                            {0x0B, "FW 1.2"}};
    for (const auto& [field, value] : fields) {
        state.setField(field, value);
    }
    state.slots[7] = "0BADCAFE";
    state.slots[8] = "00000001";
    state.slots[51] = "0BADCAFE";
    state.sensorDetection = "00";
    state.adminMode = "0105";
    return state;
}

std::string frame(const std::string& body) {
    return "\x11\x02" + body + "\x03\r\n";
}

// The bodies of a full read with MaxCardAddress 54, in the order they must reach the handle.
std::vector<std::string> fullReadBodies() {
    std::vector<std::string> bodies{"710104", "710100", "710101", "710102", "710103"};
    const char* hex = "0123456789ABCDEF";
    for (int field = 5; field <= 0x0B; ++field) {
        bodies.push_back(std::string("71010") + hex[field]);
    }
    for (const char* body : {"1500", "8100", "1900", "1B00", "510132"}) {
        bodies.emplace_back(body);
    }
    for (int slot = 0; slot <= 54; ++slot) {
        bodies.push_back(std::string("5101") + hex[slot / 16] + hex[slot % 16]);
    }
    return bodies;
}

std::vector<std::string> receivedFrames(const sim::SimulatedHandle& handle) {
    std::vector<std::string> frames;
    for (const sim::ReceivedFrame& received : handle.received()) {
        frames.push_back(received.bytes);
    }
    return frames;
}

// Where the full read begins (its first frame, the read of field 04) from position `from`.
std::optional<std::size_t> fullReadAt(const std::vector<std::string>& frames, std::size_t from) {
    const std::vector<std::string> bodies = fullReadBodies();
    for (std::size_t i = from; i + bodies.size() <= frames.size(); ++i) {
        bool all = true;
        for (std::size_t k = 0; k < bodies.size() && all; ++k) {
            all = frames[i + k] == frame(bodies[k]);
        }
        if (all) {
            return i;
        }
    }
    return std::nullopt;
}

template <class Predicate> bool waitFor(Predicate done, std::chrono::seconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::size_t countOf(const std::vector<std::string>& frames, const std::string& body) {
    return static_cast<std::size_t>(std::count(frames.begin(), frames.end(), frame(body)));
}

TEST(HandleRoad, UtilityFindsReadsLosesAndFindsTheHandleAgain) {
    RoadFolder folder(std::map<std::string, std::string>{{"optLiteModeNoDB", "1"}});
    sim::SimulatedHandle handle(folder.dosdevices(), 7, configuredHandle());
    handle.start();
    folder.start();

    // Probe, link, heartbeat, then the full read, ending with the read of slot 54.
    ASSERT_TRUE(waitFor([&] { return countOf(receivedFrames(handle), "510136") >= 1; }, 60s))
        << "no full read reached the handle";
    std::vector<std::string> frames = receivedFrames(handle);
    EXPECT_EQ(frames.front(), frame("710100")) << "the probe is the read of field 00";
    const std::optional<std::size_t> firstRead = fullReadAt(frames, 0);
    ASSERT_TRUE(firstRead) << "the full read's 72 frames did not arrive in order";
    EXPECT_EQ(ReadIniValue("Application", "optAutoConnectCOM", folder.file("Setting.ini")), "7");

    // The handle falls silent in the middle of a second read: lost after five identical writes.
    std::this_thread::sleep_for(1500ms); // heartbeats of the idle link
    handle.updateFaults([](sim::Faults& f) { f.silent = true; });
    const std::size_t silentFrom = handle.received().size();
    ASSERT_TRUE(waitFor([&] { return handle.received().size() >= silentFrom + 7; }, 30s));
    frames = receivedFrames(handle);
    const std::string& lost = frames[silentFrom];
    for (std::size_t k = 1; k < 5; ++k) {
        EXPECT_EQ(frames[silentFrom + k], lost) << "write " << k + 1 << " of the lost frame";
    }
    EXPECT_EQ(frames[silentFrom + 5], frame("710100"))
        << "after the loss only the search for the handle goes on";

    // It answers again: found and read once more in full.
    handle.updateFaults([](sim::Faults& f) { f.silent = false; });
    const std::size_t backFrom = handle.received().size();
    ASSERT_TRUE(
        waitFor([&] { return fullReadAt(receivedFrames(handle), backFrom).has_value(); }, 60s))
        << "the handle was not read again after it answered";

    EXPECT_EQ(folder.stop(), std::optional<int>(0));
}

// DBConnect.ini in clear text, which the program reads as it stands.
void writeDbConnect(const RoadFolder& folder, const test::TestDatabase& db) {
    fs::create_directories(fs::path(folder.file("Data")));
    const DbLogin login = db.login();
    const std::string ini = folder.file("Data/DBConnect.ini");
    WriteIniValue("DB", "Host", login.host, ini);
    WriteIniValue("DB", "Port", login.port, ini);
    WriteIniValue("DB", "DatabaseName", login.databaseName, ini);
    WriteIniValue("DB", "UserName", login.userName, ini);
    WriteIniValue("DB", "UserPassword", login.password, ini);
    WriteIniValue("DB", "DatabasePath", "[AppPath]/Data", ini);
    WriteIniValue("DB", "ConnectionString", db.connectionString(), ini);
}

TEST(HandleRoad, ManagerMirrorsTheHandleIntoTheDatabase) {
    test::TestDatabase db;
    ASSERT_EQ(myDBCreate(db.login()), "");
    const std::string connection = db.connectionString();
    test::RunSql(connection, "INSERT INTO tbhandle_connected (handle_id) VALUES ('LMID-OLD')");
    test::RunSql(connection,
                 "INSERT INTO tbuser (card_id, first_name, last_name) VALUES ('00000001', 'Ann', "
                 "'Lee')");

    RoadFolder folder(
        std::map<std::string, std::string>{{"optLiteModeNoDB", "0"},
                                           {"optFirstTimeStart", "0"},
                                           {"optAutoCreateRecordForUnregisteredCard", "1"}});
    writeDbConnect(folder, db);
    sim::SimulatedHandle handle(folder.dosdevices(), 7, configuredHandle());
    handle.start();
    folder.start();

    const auto connectedRow = [&] {
        return test::QueryRows(connection,
                               "SELECT handle_id, field_data_2, field_data_5, field_data_11, "
                               "master_card FROM tbhandle_connected");
    };
    const std::string expectedRow = kHandleId + "|MiFARE|Rack door A|11,01|"
                                                "FFFFFFFF,0BADCAFE,FFFFFFFF,FFFFFFFF,FFFFFFFF\n";
    ASSERT_TRUE(waitFor([&] { return countOf(receivedFrames(handle), "510136") >= 1; }, 60s))
        << "no full read reached the handle";
    ASSERT_TRUE(waitFor([&] { return connectedRow() == expectedRow; }, 10s))
        << "tbhandle_connected: " << connectedRow();
    const std::string cards =
        test::QueryValue(connection, "SELECT card_data FROM tbhandle_connected");
    EXPECT_EQ(std::count(cards.begin(), cards.end(), ','), 54);
    EXPECT_EQ(cards.substr(63, 17), "0BADCAFE,00000001");

    const auto mirror = [&] {
        return test::QueryRows(connection,
                               "SELECT 'link', card_id, card_address FROM linkcardtohandle "
                               "UNION ALL SELECT 'master', card_id, card_address FROM "
                               "linkmastertohandle UNION ALL SELECT 'user', card_id, first_name "
                               "FROM tbuser UNION ALL SELECT 'admin', card_id, first_name FROM "
                               "tbmaster ORDER BY 1, 2, 3");
    };
    const std::string expectedMirror = "admin|0BADCAFE|Unknown\n"
                                       "link|00000001|08\n"
                                       "link|0BADCAFE|07\n"
                                       "master|0BADCAFE|33\n"
                                       "user|00000001|Ann\n"
                                       "user|0BADCAFE|Unknown\n";
    // The links and card holders follow the row within the same synchronisation tick.
    EXPECT_TRUE(waitFor([&] { return mirror() == expectedMirror; }, 5s)) << mirror();

    // Lost and found again: a second full read leaves the same rows, none doubled.
    handle.updateFaults([](sim::Faults& f) { f.silent = true; });
    const std::size_t silentFrom = handle.received().size();
    ASSERT_TRUE(waitFor([&] { return handle.received().size() >= silentFrom + 6; }, 30s));
    handle.updateFaults([](sim::Faults& f) { f.silent = false; });
    const std::size_t backFrom = handle.received().size();
    ASSERT_TRUE(
        waitFor([&] { return fullReadAt(receivedFrames(handle), backFrom).has_value(); }, 60s));
    ASSERT_TRUE(waitFor([&] { return connectedRow() == expectedRow; }, 10s)) << connectedRow();
    std::this_thread::sleep_for(1500ms); // one more synchronisation tick
    EXPECT_EQ(mirror(), expectedMirror);
    EXPECT_EQ(test::QueryValue(connection, "SELECT count(*) FROM tbhandle_connected"), "1");

    EXPECT_EQ(folder.stop(), std::optional<int>(0));
}

} // namespace
} // namespace lokmar
