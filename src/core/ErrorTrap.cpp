/*
 * Rethrows the exception in flight to find its type and passes its description to TrapError.
 */
#include "core/ErrorTrap.h"

#include <exception>
#include <string>

namespace lokmar {

void TrapCurrentException(std::string_view module, std::string_view procedure) {
    const std::string tag = std::string(procedure) + "Error";
    try {
        // Without an exception in flight, this would end the program through std::terminate.
        throw;
    } catch (const std::exception& error) {
        TrapError(module, tag, error.what());
    } catch (...) {
        TrapError(module, tag, "Unknown error");
    }
}

} // namespace lokmar
