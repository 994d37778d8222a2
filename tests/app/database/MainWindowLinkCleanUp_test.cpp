/*
 * Seeds both link tables with whole and dangling rows, loads the main window with the database
 * switched on, and reads the tables back to see which rows are left.
 */
#include "Catalogue.h"
#include "ProgramFolderWithDatabase.h"
#include "app/shell/ShellState.h"
#include "app/window/FormCommunication.h"

namespace lokmar {
namespace {

using MainWindowLinkCleanUp = test::ProgramFolderWithDatabase;

TEST_F(MainWindowLinkCleanUp, ManagerLoadDropsLinkRowsWhoseHolderOrHandleIsGone) {
    // H1, C1 and M1 are the parents inserted here, so each link table gets one row with both ends
    // present. C1 to H9 lacks its handle; C9 and M9 lack their holder.
    test::RunSql(db.connectionString(),
                 "INSERT INTO tbhandle (handle_id) VALUES ('H1');"
                 "INSERT INTO tbuser (card_id) VALUES ('C1');"
                 "INSERT INTO tbmaster (card_id) VALUES ('M1');"
                 "INSERT INTO linkcardtohandle VALUES ('C1', 'H1', '00');"
                 "INSERT INTO linkcardtohandle VALUES ('C9', 'H1', '01');" // no such holder
                 "INSERT INTO linkcardtohandle VALUES ('C1', 'H9', '02');" // no such handle
                 "INSERT INTO linkmastertohandle VALUES ('M1', 'H1', '32');"
                 "INSERT INTO linkmastertohandle VALUES ('M9', 'H1', '33');");
    Configure({{"optLiteModeNoDB", "0"}, {"optShowInSysTray", "0"}});
    LoadSettings();
    shellState() = {};
    // Loading the form triggers the clean-up. The queries follow without pumping events, so it
    // must be done when this call returns.
    Forms::Default<FormCommunication>();
    EXPECT_EQ(test::QueryRows(db.connectionString(),
                              "SELECT card_id, handle_id FROM linkcardtohandle ORDER BY 1, 2"),
              "C1|H1\n");
    EXPECT_EQ(test::QueryRows(db.connectionString(),
                              "SELECT card_id, handle_id FROM linkmastertohandle ORDER BY 1, 2"),
              "M1|H1\n");
}

} // namespace
} // namespace lokmar
