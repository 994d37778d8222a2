/*
 * Builds one failure text: "timeout", 7 and ", myDBTest" give "Error :timeout(7), myDBTest".
 */
#include "db/DbErrorText.h"

namespace lokmar {

std::string DbErrorText(std::string_view description, long number, std::string_view tail) {
    std::string text = "Error :";
    text += description;
    text += '(';
    text += std::to_string(number);
    text += ')';
    text += tail;
    return text;
}

} // namespace lokmar
