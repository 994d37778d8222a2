/*
 * Gives a benchmark process a database of its own for as long as one BenchDatabase object lives.
 * The constructor finds or starts a server, reads its login data from the state file, creates a
 * database and fills it through myDBCreate. The destructor drops that database and stops the
 * server only if this object started it. The scripts run in a child process, and their failure
 * reaches the caller as an exception.
 */
#pragma once

// The private PostgreSQL of a benchmark run and one database with the twelve tables: started
// with tests/db/pg-start.sh unless LOKMAR_PG_STATE names the state file of a running one.

#include "TestServer.h"
#include "db/PgConnection.h"
#include "db/SchemaAdmin.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace lokmar {

inline void runScript(const std::string& script, const std::string& argument) {
    const pid_t child = fork();
    if (child == 0) {
        execl(script.c_str(), script.c_str(), argument.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. Without this exit the child would go on as a second copy
        // of the benchmark; 127 makes the parent throw.
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        throw std::runtime_error(script + " failed");
    }
}

// The private server and one database with the twelve tables, for the whole run.
struct BenchDatabase {
    std::string stateFile;
    bool ownServer = false;
    test::TestServer server;
    // The process id keeps runs sharing one server apart.
    std::string name = "lokmar_bench_" + std::to_string(getpid());

    BenchDatabase() {
        if (const char* state = std::getenv("LOKMAR_PG_STATE")) {
            stateFile = state;
        } else {
            stateFile = (std::filesystem::temp_directory_path() /
                         ("lokmar-bench-" + std::to_string(getpid()) + ".env"))
                            .string();
            runScript(LOKMAR_SOURCE_DIR "/tests/db/pg-start.sh", stateFile);
            ownServer = true;
        }
        server = test::ReadTestServer(stateFile);
        PgConnection admin(server.connectionString("postgres"));
        admin.exec("CREATE DATABASE " + admin.quoteIdentifier(name) + " TEMPLATE template0");
        const std::string created = myDBCreate(server.login(name));
        if (!created.empty()) {
            throw std::runtime_error(created);
        }
    }
    ~BenchDatabase() {
        // An exception leaving a destructor would end the process, so a failed drop is swallowed
        // and the server is still stopped.
        try {
            PgConnection admin(server.connectionString("postgres"));
            // FORCE ends sessions still connected, which would otherwise make the drop fail.
            admin.exec("DROP DATABASE IF EXISTS " + admin.quoteIdentifier(name) + " WITH (FORCE)");
        } catch (const std::exception&) {
        }
        if (ownServer) {
            try {
                runScript(LOKMAR_SOURCE_DIR "/tests/db/pg-stop.sh", stateFile);
            } catch (const std::exception&) {
            }
        }
    }
    std::string connectionString() const { return server.connectionString(name); }
};

} // namespace lokmar
