#pragma once

#include "TestServer.h"
#include "db/SchemaAdmin.h"

#include <chrono>
#include <string>
#include <thread>

namespace lokmar::test {

// The program's tables made in a test's database, as set-up: myDBCreate, tried again while its
// connection, which waits only the administration rule's two seconds, finds the server too slow
// to answer on a loaded machine. myDBCreate makes only the tables still missing, so a repeat is
// safe. Its text: empty once the tables are there.
inline std::string MadeProgramTables(const DbLogin& login) {
    const auto until = std::chrono::steady_clock::now() + kTestWaitLimits.statement;
    for (;;) {
        const std::string failed = myDBCreate(login);
        if (failed.find("did not answer within") == std::string::npos ||
            std::chrono::steady_clock::now() > until) {
            return failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace lokmar::test
