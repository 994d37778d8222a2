#pragma once

#include "ProgramFolderFixture.h"
#include "ProgramTables.h"
#include "ProtectedDbConnect.h"
#include "TestServer.h"
#include "db/DBConnectSettings.h"
#include "db/SchemaAdmin.h"

namespace lokmar::test {

// A program folder whose DBConnect.ini names a fresh test database holding the program's
// tables; the database settings in memory start and end empty.
class ProgramFolderWithDatabase : public ProgramFolderFixture {
protected:
    TestDatabase db;

    void SetUp() override {
        ProgramFolderFixture::SetUp();
        ASSERT_EQ(test::MadeProgramTables(db.login()), "");
        ASSERT_NO_FATAL_FAILURE(WriteProtectedDbConnect(folder, db));
        dbConnectSettings() = {};
    }
    void TearDown() override {
        ProgramFolderFixture::TearDown();
        dbConnectSettings() = {};
    }
};

} // namespace lokmar::test
