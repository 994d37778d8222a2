/*
 * Strips NUL bytes from plain text and from the bound parameters of a statement.
 */
#include "db/HandleText.h"

#include <algorithm>

namespace lokmar {

bool HoldsNulByte(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

std::string WithoutNulBytes(std::string_view text) {
    std::string kept(text);
    kept.erase(std::remove(kept.begin(), kept.end(), '\0'), kept.end());
    return kept;
}

SqlStatement WithoutNulBytes(SqlStatement statement) {
    for (auto& param : statement.params) {
        // A null parameter stays null, and a value without NUL is not rebuilt.
        if (param && HoldsNulByte(*param)) {
            param = WithoutNulBytes(*param);
        }
    }
    return statement;
}

} // namespace lokmar
