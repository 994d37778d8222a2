/*
 * Builds the SQL for single changes to a handle's rows without running it. The public batch
 * functions only pick a table, and for the card lists also a column, for two shared builders: one
 * sets a column, the other replaces a link row. Both builders test the handle ID before anything
 * else, and both strip NUL bytes from the finished batch as their last step.
 */
#include "db/ConnectedHandleWriters.h"

#include <algorithm>

#include "db/HandleText.h"
#include "db/Schema.h"
#include "platform/AsciiCase.h"

namespace lokmar {

namespace {

// The column of table that field names (unquoted names in SQL ignore case), or nothing.
const ColumnDef* whitelistedColumn(std::string_view table, std::string_view field) {
    // Precondition: table is one of the schema's base tables. The callers pass fixed names, so
    // only field can be unknown.
    const TableDef* def = FindBaseTable(table);
    const auto it = std::find_if(def->columns.begin(), def->columns.end(), [&](const ColumnDef& c) {
        return EqualIgnoringAsciiCase(c.name, field);
    });
    return it == def->columns.end() ? nullptr : &*it;
}

// The handle's values are written without the NUL bytes a database text cannot hold.
SqlBatch cleaned(SqlBatch batch) {
    // Statements are replaced in place, which keeps their order: in a link batch the delete must
    // stay ahead of the insert.
    for (auto& statement : batch) {
        statement = WithoutNulBytes(std::move(statement));
    }
    return batch;
}

std::optional<SqlBatch> updateColumn(std::string_view table, const std::string& field,
                                     const std::string& value, const std::string& handleId) {
    if (IsNoHandleId(handleId)) {
        return std::nullopt;
    }
    const ColumnDef* column = whitelistedColumn(table, field);
    if (!column) {
        return std::nullopt;
    }
    std::string stored = value;
    // Tested against the schema's name, so the caller's spelling of the field does not matter.
    // Only a single character is translated; a longer text, such as "MiFARE" itself, and an empty
    // one are stored as they came.
    if (column->name == "field_data_2" && value.size() == 1) {
        stored = value == "0" ? "MiFARE" : "Proximity";
    }
    // Table and column are the program's own names from the schema, never the caller's text.
    return cleaned({{"UPDATE " + std::string(table) + " SET " + std::string(column->name) +
                         " = $1 WHERE handle_id = $2",
                     {stored, handleId}}});
}

std::optional<SqlBatch> replaceLink(std::string_view table, const std::string& cardAddress,
                                    const std::string& cardId, const std::string& handleId) {
    if (IsNoHandleId(handleId)) {
        return std::nullopt;
    }
    const std::string name(table);
    // The delete is in the batch whatever the card is, so cardId "FFFFFFFF" gives one statement
    // that empties the slot, while a real number gives two.
    SqlBatch batch{{"DELETE FROM " + name + " WHERE handle_id = $1 AND card_address = $2",
                    {handleId, cardAddress}}};
    if (!IsNoCardId(cardId)) {
        batch.push_back(
            {"INSERT INTO " + name + " (handle_id, card_id, card_address) VALUES ($1, $2, $3)",
             {handleId, cardId, cardAddress}});
    }
    return cleaned(std::move(batch));
}

} // namespace

bool IsNoHandleId(const std::string& handleId) {
    // The match is exact: the empty mark counts only as sixteen capital F. The eight-digit mark
    // belongs to card numbers and is tested separately.
    return handleId.empty() || handleId == "-" || handleId == "FFFFFFFFFFFFFFFF";
}

bool IsNoCardId(const std::string& cardId) {
    return cardId.empty() || cardId == "-" || cardId == "FFFFFFFF";
}

std::optional<SqlBatch> HandleConnectedFieldBatch(const std::string& field,
                                                  const std::string& value,
                                                  const std::string& handleId) {
    return updateColumn("tbhandle_connected", field, value, handleId);
}

std::optional<SqlBatch> HandleFieldBatch(const std::string& field, const std::string& value,
                                         const std::string& handleId) {
    return updateColumn("tbhandle", field, value, handleId);
}

std::optional<SqlBatch> LinkCardToHandleBatch(const std::string& cardAddress,
                                              const std::string& cardId,
                                              const std::string& handleId) {
    return replaceLink("linkcardtohandle", cardAddress, cardId, handleId);
}

std::optional<SqlBatch> LinkMasterToHandleBatch(const std::string& cardAddress,
                                                const std::string& cardId,
                                                const std::string& handleId) {
    return replaceLink("linkmastertohandle", cardAddress, cardId, handleId);
}

std::optional<SqlBatch> CardDataBatch(const std::string& handleId, const std::string& cardData) {
    return updateColumn("tbhandle_connected", "card_data", cardData, handleId);
}

std::optional<SqlBatch> MasterCardDataBatch(const std::string& handleId,
                                            const std::string& masterData) {
    return updateColumn("tbhandle_connected", "master_card", masterData, handleId);
}

} // namespace lokmar
