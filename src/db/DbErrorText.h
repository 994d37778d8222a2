#pragma once

#include <string>
#include <string_view>

namespace lokmar {

// "Error :" + description + "(" + number + ")" + tail: the failure text of the routines of the
// database module that return text (tail such as ", myDBTest" or ",myDBCreate").
std::string DbErrorText(std::string_view description, long number, std::string_view tail);

} // namespace lokmar
