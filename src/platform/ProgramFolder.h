#pragma once

#include <filesystem>

namespace lokmar {

// The folder of the running executable: the program folder unless a caller names another one.
std::filesystem::path executableFolder();

} // namespace lokmar
