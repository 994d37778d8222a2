#pragma once

#include "db/PgConnection.h"

#include <optional>
#include <string>

namespace lokmar {

// The single-change writes that keep the database in step with the handle on the bus while
// replies arrive outside a full read: each is one batch, run by the caller on a connection of its
// choosing (the program queues them on its database thread). Every value is a bound parameter; a
// NUL byte in a value (the handle's text is outside input) is dropped, since a database text
// cannot hold it.
//
// Handle-ID guard: a handleId of "", "-" or "FFFFFFFFFFFFFFFF" writes nothing.
// Card guard: a cardId of "", "-" or "FFFFFFFF" inserts no link row.

// Whether a handle ID names no handle.
bool IsNoHandleId(const std::string& handleId);
// Whether a card number names no card.
bool IsNoCardId(const std::string& cardId);

// Each returns its batch, or nothing when its guard (or an unknown column) writes nothing.

// Sets column field of the tbhandle_connected row of handleId. field must be a column of the
// table; a one-character field_data_2 becomes "MiFARE" ("0") or "Proximity". A missing row is
// not created.
std::optional<SqlBatch> HandleConnectedFieldBatch(const std::string& field,
                                                  const std::string& value,
                                                  const std::string& handleId);
// The same on tbhandle.
std::optional<SqlBatch> HandleFieldBatch(const std::string& field, const std::string& value,
                                         const std::string& handleId);
// Replaces the link row of handleId and cardAddress: delete, then insert when the card passes
// the card guard. One batch, so a slot never holds two rows.
std::optional<SqlBatch> LinkCardToHandleBatch(const std::string& cardAddress,
                                              const std::string& cardId,
                                              const std::string& handleId);
std::optional<SqlBatch> LinkMasterToHandleBatch(const std::string& cardAddress,
                                                const std::string& cardId,
                                                const std::string& handleId);
// Sets card_data (resp. master_card) of the tbhandle_connected row of handleId, unchanged.
std::optional<SqlBatch> CardDataBatch(const std::string& handleId, const std::string& cardData);
std::optional<SqlBatch> MasterCardDataBatch(const std::string& handleId,
                                            const std::string& masterData);

} // namespace lokmar
