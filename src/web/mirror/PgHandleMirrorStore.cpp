/*
 * Writes the handle image to PostgreSQL and checks which handle the connected table names. The
 * writers take their column values, links and card holders from helpers that read the image, build
 * statements with numbered parameters, and send them through run or runBatch. Those two drop NUL
 * bytes and add the statement text to a database error before it goes on to the caller.
 */
#include "web/mirror/PgHandleMirrorStore.h"

#include "db/DbGate.h"
#include "db/HandleText.h"
#include "db/PgConnection.h"
#include "web/mirror/HandleRecord.h"

namespace lokmar {

namespace {

// Statements and their tables are fixed texts of this file; only values are parameters.
const char* linkTable(CardTable table) {
    // Any table other than User counts as the master one, here and in cardHolderTable.
    return table == CardTable::User ? "linkcardtohandle" : "linkmastertohandle";
}
const char* cardHolderTable(CardTable table) {
    return table == CardTable::User ? "tbuser" : "tbmaster";
}

// "$1, $2, ..., $n".
std::string placeholders(std::size_t first, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        // Numbering starts at first: placeholders(3, 2) gives "$3, $4".
        text += (i ? ", $" : "$") + std::to_string(first + i);
    }
    return text;
}

std::string columnList(const ColumnValues& columns) {
    std::string text;
    for (const auto& [name, value] : columns) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

// Names, placeholders and params all follow the order of columns, so the n-th value binds to $n.
// Columns a and b give "(a, b) VALUES ($1, $2)". The names go into the text unescaped and must be
// fixed texts.
SqlStatement insertRow(const std::string& table, const ColumnValues& columns) {
    SqlStatement statement{"INSERT INTO " + table + " (" + columnList(columns) + ") VALUES (" +
                               placeholders(1, columns.size()) + ")",
                           {}};
    for (const auto& [name, value] : columns) {
        statement.params.emplace_back(value);
    }
    return statement;
}

// A failure of one statement, with its text, as the error logs show it. A lost server stays
// a lost server, so that an outage is still logged once.
[[noreturn]] void rethrowWithStatement(const DbError& error, const SqlBatch& batch) {
    const std::string description = error.description() + " SQL=" + BatchText(batch);
    // DbUnreachable is caught here as a DbError, so its real type has to be tested first. Thrown
    // on as a plain DbError, it would look like a refused statement to callers that test for an
    // outage.
    if (const auto* unreachable = dynamic_cast<const DbUnreachable*>(&error)) {
        throw DbUnreachable(description, unreachable->opensOutage());
    }
    throw DbError(error.number(), description);
}

// Every value comes from the handle image (or is a fixed text): a NUL byte in it is dropped.
void runBatch(PgConnection& connection, SqlBatch batch) {
    for (auto& statement : batch) {
        // The batch is this function's own copy, so the error text below shows the statements as
        // they were sent.
        statement = WithoutNulBytes(std::move(statement));
    }
    try {
        connection.execBatch(batch);
    } catch (const DbError& error) {
        rethrowWithStatement(error, batch);
    }
}

PgResult run(PgConnection& connection, const SqlStatement& given) {
    const SqlStatement statement = WithoutNulBytes(given);
    try {
        return connection.exec(statement);
    } catch (const DbError& error) {
        rethrowWithStatement(error, {statement});
    }
}

} // namespace

// True leaves the table as it is. When no row names handleId, the whole table is emptied, so no
// other handle's row stays behind, and the answer is false.
bool PgHandleMirrorStore::KeepConnectedHandle(const std::string& handleId) {
    PgConnection& connection = connect();
    const PgResult rows = run(
        connection, {"SELECT handle_id FROM tbhandle_connected WHERE handle_id = $1", {handleId}});
    if (rows.rows() > 0) {
        return true;
    }
    run(connection, {"DELETE FROM tbhandle_connected", {}});
    return false;
}

void PgHandleMirrorStore::RewriteConnectedHandle(const HandleBuffer& handle, int maxCardAddress) {
    // The id comes first and card_data last; HandleColumns supplies everything between them.
    ColumnValues columns{{"handle_id", handle.HandleField[0]}};
    for (auto& column : HandleColumns(handle)) {
        columns.push_back(std::move(column));
    }
    columns.emplace_back("card_data", CardDataColumn(handle, maxCardAddress));
    PgConnection& connection = connect();
    // The delete has no condition and precedes the insert, so the new row replaces whatever the
    // table held, also a row of the same handle.
    runBatch(connection,
             {{"DELETE FROM tbhandle_connected", {}}, insertRow("tbhandle_connected", columns)});
}

void PgHandleMirrorStore::UpsertHandle(const HandleBuffer& handle) {
    const std::string& handleId = handle.HandleField[0];
    const ColumnValues columns = HandleColumns(handle);
    PgConnection& connection = connect();
    const PgResult found =
        run(connection, {"SELECT handle_id FROM tbhandle WHERE handle_id = $1", {handleId}});
    // An unknown handle gets a new row with its id in front of the image's columns; a known one
    // has only those columns updated.
    if (found.rows() == 0) {
        ColumnValues row{{"handle_id", handleId}};
        row.insert(row.end(), columns.begin(), columns.end());
        run(connection, insertRow("tbhandle", row));
        return;
    }
    SqlStatement update{"UPDATE tbhandle SET ", {}};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Parameters are numbered from 1 while i starts at 0. Two columns a and b give "a = $1, b
        // = $2", and the id then becomes $3 in the WHERE clause.
        update.text += (i ? ", " : "") + columns[i].first + " = $" + std::to_string(i + 1);
        update.params.emplace_back(columns[i].second);
    }
    update.text += " WHERE handle_id = $" + std::to_string(columns.size() + 1);
    // Must be added after the column values, because its number is one past theirs.
    update.params.emplace_back(handleId);
    run(connection, update);
}

void PgHandleMirrorStore::RebuildCardLinks(const HandleBuffer& handle, int maxCardAddress) {
    const std::string& handleId = handle.HandleField[0];
    // Both tables are cleared for this handle before any insert, so links that are gone from the
    // image disappear. An image without links still sends the two deletes. Other handles' links
    // are not touched.
    SqlBatch batch{
        {"DELETE FROM linkcardtohandle WHERE handle_id = $1", {handleId}},
        {"DELETE FROM linkmastertohandle WHERE handle_id = $1", {handleId}},
    };
    for (const CardLink& link : CardLinks(handle, maxCardAddress)) {
        batch.push_back({"INSERT INTO " + std::string(linkTable(link.table)) +
                             " (handle_id, card_id, card_address) VALUES ($1, $2, $3)",
                         {handleId, link.cardId, link.cardAddress}});
    }
    PgConnection& connection = connect();
    runBatch(connection, batch);
}

void PgHandleMirrorStore::CreateMissingCardHolders(const HandleBuffer& handle, int maxCardAddress) {
    PgConnection& connection = connect();
    // Each card is looked up just before its insert, so a card that occurs twice in the list is
    // found the second time and skipped. A failing statement ends the loop, leaving the cards
    // after it for a later run.
    for (const CardHolderCard& card : CardHolderCards(handle, maxCardAddress)) {
        const std::string table = cardHolderTable(card.table);
        const PgResult found = run(
            connection, {"SELECT card_id FROM " + table + " WHERE card_id = $1", {card.cardId}});
        // An existing holder keeps its data; nothing here updates it.
        if (found.rows() > 0) {
            continue;
        }
        run(connection, insertRow(table, {{"card_id", card.cardId},
                                          {"first_name", "Unknown"},
                                          {"last_name", "User"},
                                          {"staff_no", ""},
                                          {"tel_no", ""},
                                          {"mobile_no", ""},
                                          {"email", ""},
                                          {"dept", ""},
                                          {"job_title", ""},
                                          {"photo_id", ""},
                                          {"to_be_delete", "0"}}));
    }
}

} // namespace lokmar
