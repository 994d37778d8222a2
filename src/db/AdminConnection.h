#pragma once

#include <string>
#include <string_view>

#include "db/DBConnectSettings.h"
#include "db/DbErrorText.h"
#include "db/PgConnection.h"

namespace lokmar {

// Runs body on a fresh connection of the administration rule and returns its text; a failure
// becomes the database module's error text with the routine's tail.
template <typename Body>
std::string WithAdminConnection(const DbLogin& login, std::string_view tail, Body body) {
    try {
        PgConnection connection(AdminConnectionTemplate(login), kAdministrationWaitLimits);
        return body(connection);
    } catch (const DbError& error) {
        return DbErrorText(error.description(), error.number(), tail);
    } catch (const std::exception& error) {
        return DbErrorText(error.what(), kDbErrorNumber, tail);
    }
}

} // namespace lokmar
