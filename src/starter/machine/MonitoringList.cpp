/*
 * Turns the numbered entries of section Monitoring into process records split into folder and file
 * name, none of them matched to a running process yet. The count goes through SmallNumber, so
 * malformed text becomes 0 instead of an error.
 */
#include "starter/machine/MonitoringList.h"

#include "platform/PathSplit.h"
#include "platform/TextTrim.h"

#include <algorithm>
#include <charconv>

namespace lokmar::starter {

int SmallNumber(std::string_view text) {
    text = TrimSpacesAndTabs(text);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12x" stops early and gives 0. So do "+5", as from_chars
    // takes no plus sign, and 40000, which is out of range.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        value < -32768 || value > 32767)
        return 0;
    return value;
}

std::vector<ProcessEntry> ReadMonitoredPrograms(const RestartIni& ini,
                                                const std::filesystem::path& starterFolder) {
    const int count = std::clamp(SmallNumber(ini.Read("Monitoring", "Count")), 0, kMaxMonitored);
    // Needs a folder without a trailing slash: /opt/app/Restart gives /opt/app, but
    // /opt/app/Restart/ would give /opt/app/Restart.
    const std::filesystem::path programFolder = starterFolder.parent_path();
    std::vector<ProcessEntry> programs;
    for (int i = 0; i < count; ++i) {
        std::string entry(TrimSpaces(ini.ReadText("Monitoring", std::to_string(i + 1))));
        std::replace(entry.begin(), entry.end(), '\\', '/');
        // relative_path below drops a leading slash from this part; with it, joining the paths
        // would discard programFolder.
        const std::string subFolder = SplitAtLast(entry, "/", 0);
        ProcessEntry program;
        program.ExeName = SplitAtLast(entry, "/", 1);
        // Joined as folders, never by replacing text: a path holding "Restart" elsewhere stays.
        std::string folder =
            (programFolder / std::filesystem::path(subFolder).relative_path()).lexically_normal();
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        program.ExeFolder = folder;
        program.ProcessId = -1;
        programs.push_back(std::move(program));
    }
    return programs;
}

} // namespace lokmar::starter
