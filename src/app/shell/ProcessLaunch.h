#pragma once

#include <string>
#include <vector>

namespace lokmar {

// Starts a program as a separate process without a shell and without waiting for it. False
// (and an entry in the error log) when it cannot be started.
bool StartDetached(const std::string& program, const std::vector<std::string>& arguments);

} // namespace lokmar
