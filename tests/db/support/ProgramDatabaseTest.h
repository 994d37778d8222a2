#pragma once

#include "ProgramTables.h"
#include "TestServer.h"
#include "core/AppSettings.h"
#include "db/DBConnectSettings.h"
#include "db/SchemaAdmin.h"

#include <gtest/gtest.h>

namespace lokmar::test {

// A database of its own with the twelve tables, set as the program's connection; the settings
// are fresh before and after.
class ProgramDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        appSettings() = {};
        ASSERT_EQ(test::MadeProgramTables(db.login()), "");
        dbConnectSettings() = {};
        dbConnectSettings().ConnectionString = db.connectionString();
    }
    void TearDown() override {
        appSettings() = {};
        dbConnectSettings() = {};
    }

    TestDatabase db;
};

} // namespace lokmar::test
