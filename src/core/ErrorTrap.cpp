#include "core/ErrorTrap.h"

#include <exception>
#include <string>

namespace lokmar {

void TrapCurrentException(std::string_view module, std::string_view procedure) {
    const std::string tag = std::string(procedure) + "Error";
    try {
        throw;
    } catch (const std::exception& error) {
        TrapError(module, tag, error.what());
    } catch (...) {
        TrapError(module, tag, "Unknown error");
    }
}

// Provisional until the error log lands in the next step.
void TrapError(std::string_view, std::string_view, std::string_view) {}

} // namespace lokmar
