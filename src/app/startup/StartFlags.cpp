#include "app/startup/StartFlags.h"

#include "core/Ini.h"

namespace lokmar {

void WriteStartFlags(const std::string& restartIniPath) {
    static constexpr const char* kStartMarks[][2] = {
        {"StartOK", "0"}, {"RestartFlag", "0"}, {"SelfCloseOK", "0"}, {"Stage", "1"}};
    for (const auto& [key, value] : kStartMarks)
        WriteIniValue("Restart", key, value, restartIniPath);
}

void MarkStartOK(const std::string& restartIniPath) {
    WriteIniValue("Restart", "StartOK", "1", restartIniPath);
}

void MarkOpenBrowserNow(const std::string& cacheIniPath) {
    WriteIniValue("UI", "OpenBrowserNow", "1", cacheIniPath);
}

} // namespace lokmar
