/*
 * Checks that libpq's environment variables, password file and service file cannot fill gaps in a
 * connection string. Each case sets variables that would make the connection work, resets the
 * shared gate, and then expects ExecuteSQLNow to return 0 for an incomplete or unreachable string.
 * The first test also opens a PgConnection directly, because the exception carries the reason that
 * a bare 0 does not. It ends with a complete string that must succeed under the same variables.
 */
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "ReachableBatch.h"
#include "TestServer.h"
#include "core/AppSettings.h"
#include "db/DbGate.h"
#include "db/ExecuteSQLNow.h"
#include "db/OdbcConnectionString.h"
#include "db/PgConnection.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

namespace lokmar {
namespace {

using test::testServer;

// Each case must really try to connect, not meet the wait after the previous case's failure.
void tryAtOnce() {
    ProgramDbGate() = DbGate();
}

using test::ScopedEnvironment;

// Every libpq variable pointing at the test server, as a user's shell might have them.
std::map<std::string, std::string> serverEnvironment() {
    const auto& server = testServer();
    return {{"PGHOST", server.host},
            {"PGPORT", server.port},
            {"PGUSER", server.superuser},
            {"PGPASSWORD", server.password},
            {"PGDATABASE", "postgres"}};
}

// Quoting keeps a value that holds ";" or a brace from ending the attribute early and changing the
// rest of the string.
std::string attribute(const std::string& keyword, const std::string& value) {
    return keyword + "=" + QuoteOdbcValue(value) + ";";
}

class ConnectionEnvironmentTest : public ::testing::Test {
protected:
    // The settings are global, so they are reset on both sides of a test and nothing carries over
    // to or from another one.
    void SetUp() override { appSettings() = {}; }
    void TearDown() override { appSettings() = {}; }

    const SqlBatch select1{{"SELECT 1", {}}};
    const test::TestServer& server = testServer();
};

TEST_F(ConnectionEnvironmentTest, StringWithoutServerDatabaseOrUidIsRefused) {
    ScopedEnvironment environment(serverEnvironment());
    const std::string port = attribute("Port", server.port);
    const std::string pwd = attribute("Pwd", server.password);
    struct Case {
        std::string text;
        std::string missing;
    };
    // An attribute with an empty value counts as missing, just like an absent one. The names are
    // reported in the fixed order Server, Database, Uid; an absent Port or an empty Pwd is not
    // listed.
    const std::vector<Case> cases{
        {"", "Server, Database, Uid"},
        {"Driver={PostgreSQL UNICODE};", "Server, Database, Uid"},
        {"Server=;Database=;Uid=;Pwd=;", "Server, Database, Uid"},
        {port + "Database=postgres;" + attribute("Uid", server.superuser) + pwd, "Server"},
        {"Server=" + server.host + ";" + port + attribute("Uid", server.superuser) + pwd,
         "Database"},
        {"Server=" + server.host + ";" + port + "Database=postgres;" + pwd, "Uid"},
    };
    for (const auto& c : cases) {
        tryAtOnce();
        EXPECT_EQ(ExecuteSQLNow(select1, c.text), 0) << c.text;
        try {
            PgConnection connection(c.text);
            ADD_FAILURE() << "connected on " << c.text;
        } catch (const DbError& error) {
            EXPECT_EQ(error.number(), kDbErrorNumber);
            EXPECT_EQ(error.description(), "Connection string without " + c.missing) << c.text;
        }
    }
    // The same environment leaves a complete string working.
    tryAtOnce();
    EXPECT_TRUE(test::ExecuteSQLNowOnceReachable(select1, server.connectionString("postgres")));
}

TEST_F(ConnectionEnvironmentTest, EnvironmentAndPasswordFilesSupplyNothing) {
    test::TempFolder folder;
    const auto writePrivate = [&](const std::string& name, const std::string& text) {
        const std::string path = (folder.path() / name).string();
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the mode changes and libpq can read it. On Unix libpq ignores a password file that group
        // or others can access, and the case would then pass without testing anything.
        std::ofstream(path) << text;
        ::chmod(path.c_str(), 0600);
        return path;
    };
    // The password may hold ":" or "\", which the password file escapes.
    std::string escaped;
    // For example, a:b\c becomes a\:b\\c.
    for (char c : server.password) {
        escaped += (c == ':' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    }
    // The four wildcards match any host, port, database and user. The name .pgpass lets the same
    // file serve both the PGPASSFILE case and the HOME case.
    const std::string passFile = writePrivate(".pgpass", "*:*:*:*:" + escaped + "\n");
    const std::string serviceFile = writePrivate(
        "services.conf", "[lokmar]\nhostaddr=" + server.host + "\nport=" + server.port +
                             "\npassword=" + server.password + "\n");

    const std::string dbAndUid = "Database=postgres;" + attribute("Uid", server.superuser);
    const std::string local = "Server=" + server.host + ";" + attribute("Port", server.port);
    const std::string withPwd = dbAndUid + attribute("Pwd", server.password);
    // A name that never resolves: only an address from elsewhere could reach the server.
    const std::string nowhere = "Server=no.such.host.invalid;" + attribute("Port", server.port);
    struct Case {
        std::string what;
        std::map<std::string, std::string> environment;
        std::string text;
    };
    // Each string lacks just what its variables offer: the password, the port, a usable address,
    // or for PGSERVICE both address and password. A result other than 0 therefore means the value
    // came from outside the string.
    const std::vector<Case> cases{
        {"PGPASSWORD", {{"PGPASSWORD", server.password}}, local + dbAndUid},
        {"PGPASSFILE", {{"PGPASSFILE", passFile}}, local + dbAndUid},
        {"~/.pgpass", {{"HOME", folder.path().string()}}, local + dbAndUid},
        {"PGPORT", {{"PGPORT", server.port}}, "Server=" + server.host + ";" + withPwd},
        {"PGHOSTADDR", {{"PGHOSTADDR", server.host}}, nowhere + withPwd},
        {"PGSERVICE",
         {{"PGSERVICE", "lokmar"}, {"PGSERVICEFILE", serviceFile}},
         nowhere + dbAndUid},
    };
    for (const auto& c : cases) {
        ScopedEnvironment environment(c.environment);
        tryAtOnce();
        EXPECT_EQ(ExecuteSQLNow(select1, c.text), 0) << c.what;
    }
}

} // namespace
} // namespace lokmar
