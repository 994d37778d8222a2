// The start-up loaders on an arbitrary Setting.ini: whatever the file holds, every waiting time
// and interval the link uses afterwards is one it can work with.
#include "FuzzCheck.h"

#include "core/AppSettings.h"
#include "core/SettingsLoaders.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace lokmar;

namespace {

// Text counts only when it is a number from its first to its last character. Empty, overflowing or
// partly numeric text such as 12x gives -1, which fails the range checks below.
long long numberOf(const std::string& text) {
    long long value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

// The process id in the name keeps parallel fuzzing processes off one another's Setting.ini.
const std::filesystem::path& programFolder() {
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("lokmar-fuzz-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "temp");
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::filesystem::path& folder = programFolder();
    appPaths() = AppPathsFor(folder.string());
    // The settings outlive a single input, so they start afresh here; otherwise a value loaded
    // from an earlier input could satisfy the checks.
    appSettings() = {};
    {
        // The block ends before the loaders run, which closes the stream and puts the text on disk
        // for them.
        std::ofstream file(appPaths().SettingIniPath, std::ios::binary | std::ios::trunc);
        // The header puts plain key lines of the input into this section without the fuzzer having
        // to find it.
        file << "[Application]\r\n" << fuzz::asText(data, size);
    }
    LoadLogOptions();
    appSettings().optEnableLog_Process = 0; // the loaders report into the log folder otherwise
    LoadApplicationSettings();

    const AppSettings& s = appSettings();
    for (const std::string* wait : {&s.optCmdResponseTime1, &s.optCmdResponseTime2}) {
        const long long ms = numberOf(*wait);
        FUZZ_CHECK(ms >= 1 && ms <= 9999);
    }
    FUZZ_CHECK(numberOf(s.optConnectionHeartBeatInterval) >= 1000);
    FUZZ_CHECK(numberOf(s.optConnectionDiscoverInterval) >= 1000);
    FUZZ_CHECK(s.optScanCOMInterval >= 1000);
    FUZZ_CHECK(s.MaxCardAddress >= 1);
    FUZZ_CHECK(s.optLiteModeNoDB == 0 || s.optLiteModeNoDB == 1);
    return 0;
}
