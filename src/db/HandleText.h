#pragma once

#include "db/PgConnection.h"

#include <string>
#include <string_view>

namespace lokmar {

// Text read from a handle is outside input: a field may hold any byte, NUL included, and a
// database text value cannot hold a NUL. Such a byte is dropped when the value is written, so
// that one bad field never stops the rows of the handle from being stored.
bool HoldsNulByte(std::string_view text);
std::string WithoutNulBytes(std::string_view text);

// The statement with every parameter value cleared of NUL bytes.
SqlStatement WithoutNulBytes(SqlStatement statement);

} // namespace lokmar
