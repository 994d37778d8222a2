#pragma once

#include <string>
#include <vector>

#include "db/DBConnectSettings.h"
#include "db/PgConnection.h"

namespace lokmar::test {

// The waits of the tests' own statements (set-up, checks, the web application's part): a loaded
// machine may make a connection slow, and a test never fails on its own helpers' impatience.
inline constexpr PgWaitLimits kTestWaitLimits{std::chrono::seconds(30), std::chrono::seconds(120)};

// The private PostgreSQL that tests/db/pg-start.sh started for this build tree (ctest fixture
// "lokmar_pg"). Reading it fails the test when the server is not there: database tests never
// skip.
struct TestServer {
    std::string host;
    std::string port;
    std::string socketDir;
    std::string superuser;
    std::string password;
    std::string base; // the server's folder; its log is base + "/server.log"

    // A login on the server through TCP with the superuser's password.
    DbLogin login(const std::string& databaseName) const;
    std::string connectionString(const std::string& databaseName) const;
};

// Throws std::runtime_error with a hint when the state file is missing.
const TestServer& testServer();
// Reads the server from a state file written by pg-start.sh.
TestServer ReadTestServer(const std::string& stateFile);

// A database of its own for one test, so tests run in parallel; dropped at the end.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const std::string& name() const { return name_; }
    DbLogin login() const { return testServer().login(name_); }
    std::string connectionString() const { return testServer().connectionString(name_); }

private:
    std::string name_;
};

// Databases and roles a test makes on the server, dropped when the test goes, whatever became
// of it.
struct DroppedAtEnd {
    DroppedAtEnd() = default;
    DroppedAtEnd(const DroppedAtEnd&) = delete;
    DroppedAtEnd& operator=(const DroppedAtEnd&) = delete;
    ~DroppedAtEnd();

    std::vector<std::string> databases;
    std::vector<std::string> roles;
};

} // namespace lokmar::test
