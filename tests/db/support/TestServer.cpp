/*
 * Gives tests a PostgreSQL server to work on and databases that go away with them. The server's
 * address and superuser come from a state file of KEY=value lines, read on first use and then
 * shared by the whole process. Creating and dropping go through short-lived superuser connections
 * to the "postgres" database, since PostgreSQL refuses to drop the database a session is connected
 * to. Set-up errors throw and so reach the test, while the destructors swallow theirs.
 */
#include "TestServer.h"

#include <atomic>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

#include "db/OdbcConnectionString.h"
#include "db/PgConnection.h"

namespace lokmar::test {

DbLogin TestServer::login(const std::string& databaseName) const {
    return {host, databaseName, superuser, password, port, kPostgreSqlDriver};
}

std::string TestServer::connectionString(const std::string& databaseName) const {
    return AdminConnectionTemplate(login(databaseName));
}

TestServer ReadTestServer(const std::string& stateFile) {
    std::ifstream in(stateFile);
    if (!in) {
        throw std::runtime_error("No test database server: " + stateFile +
                                 " is missing. Run the tests through ctest (fixture lokmar_pg) "
                                 "or start one with tests/db/pg-start.sh " +
                                 stateFile);
    }
    TestServer server;
    std::string line;
    while (std::getline(in, line)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, equals);
        // Only the first "=" splits the line, so a value may hold more of them: "PG_PASSWORD=a=b"
        // gives "a=b".
        const std::string value = line.substr(equals + 1);
        if (key == "PG_HOST") {
            server.host = value;
        } else if (key == "PG_PORT") {
            server.port = value;
        } else if (key == "PG_SOCKET_DIR") {
            server.socketDir = value;
        } else if (key == "PG_SUPERUSER") {
            server.superuser = value;
        } else if (key == "PG_PASSWORD") {
            server.password = value;
        } else if (key == "PG_BASE") {
            server.base = value;
        }
    }
    // Only the port and the superuser are required; the other fields stay empty when their keys
    // are absent.
    if (server.port.empty() || server.superuser.empty()) {
        throw std::runtime_error("Incomplete test server state in " + stateFile);
    }
    return server;
}

const TestServer& testServer() {
    // Built on the first call, even with several threads. If reading throws, nothing is kept and
    // the next call reads again.
    static const TestServer server = ReadTestServer(LOKMAR_PG_STATE_FILE);
    return server;
}

TestDatabase::TestDatabase() {
    static std::atomic<int> counter{0};
    // The process id separates test programs running at once, the counter the databases within
    // one: the second in process 4711 is lokmar_t_4711_2.
    name_ = "lokmar_t_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    PgConnection admin(testServer().connectionString("postgres"), kTestWaitLimits);
    // template0: nobody is ever connected to it, so parallel creates do not collide.
    admin.exec("CREATE DATABASE " + admin.quoteIdentifier(name_) + " TEMPLATE template0");
}

TestDatabase::~TestDatabase() {
    // A destructor is noexcept by default, so an exception leaving it would end the whole test
    // program.
    try {
        PgConnection admin(testServer().connectionString("postgres"), kTestWaitLimits);
        // FORCE ends sessions still connected to the database; without it one forgotten connection
        // would make the drop fail.
        admin.exec("DROP DATABASE IF EXISTS " + admin.quoteIdentifier(name_) + " WITH (FORCE)");
    } catch (const std::exception&) {
        // The server goes with the fixture's cleanup anyway.
    }
}

DroppedAtEnd::~DroppedAtEnd() {
    try {
        PgConnection admin(testServer().connectionString("postgres"), kTestWaitLimits);
        // Databases go before roles, because PostgreSQL refuses to drop a role that still owns a
        // database or objects in one.
        for (const auto& database : databases) {
            admin.exec("DROP DATABASE IF EXISTS " + admin.quoteIdentifier(database) +
                       " WITH (FORCE)");
        }
        for (const auto& role : roles) {
            admin.exec("DROP ROLE IF EXISTS " + admin.quoteIdentifier(role));
        }
    } catch (const std::exception&) {
        // The server goes with the fixture's cleanup anyway.
    }
}

} // namespace lokmar::test
