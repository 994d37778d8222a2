#pragma once

#include <string>
#include <vector>

namespace lokmar {

// A request text split at every ",", empty fields kept ("a,,b," gives four fields).
std::vector<std::string> SplitRequest(const std::string& request);

// Whether text from a request may become a file name or an INI value: no "/", "\", "..",
// CR, LF or NUL.
bool IsSafeNameText(const std::string& text);

} // namespace lokmar
