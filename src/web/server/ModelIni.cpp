/*
 * Puts the connection settings and the machine's UTC offset into the web application's settings
 * text and swaps it into place as a file private to the account that has to read it.
 */
#include "web/server/ModelIni.h"

#include "core/AtomicFile.h"
#include "core/ErrorTrap.h"
#include "core/FileHelpers.h"
#include "core/SystemServices.h"
#include "db/DBConnectSettings.h"

namespace lokmar {

std::string ModelIniText(const DBConnectSettings& settings, int gmtOffsetHours) {
    // The password goes in exactly as the connection holds it: the web application logs in
    // with these bytes.
    return "db_user = " + settings.UserName + "\r\n" + "db_password = " + settings.UserPassword +
           "\r\n" + "db_database = " + settings.DatabaseName + "\r\n" +
           "db_port = " + settings.Port + "\r\n" + "gmt = " + std::to_string(gmtOffsetHours) +
           "\r\n\r\n";
}

bool CreateModelForWWW(const std::string& path, const DBConnectSettings& settings,
                       const std::optional<Account>& reader) {
    if (path.empty())
        return false;
    MakeDirPath(path);
    FileAccess access;
    // The text holds the database password in clear, so group and others get no access; the owner
    // must therefore be the reading account itself.
    access.mode = 0600;
    if (reader) {
        access.uid = reader->uid;
        access.gid = reader->gid;
    }
    // On failure the path is logged, but not the text, which would carry the password into the
    // log.
    if (!ReplaceFileAtomically(path, ModelIniText(settings, GetGmtOffsetHours()), access)) {
        TrapError("FormCommunication", "CreateModelForWWWError", "cannot write " + path);
        return false;
    }
    return true;
}

} // namespace lokmar
