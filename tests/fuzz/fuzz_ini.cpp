// The INI reader and writer on an arbitrary file: a value written reads back as written, and a
// written value never adds, changes or hides another section or key.
#include "FuzzCheck.h"

#include "core/Ini.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace lokmar;

namespace {

// A name the reader matches as it stands: letters, digits and "_" only.
std::string nameFrom(std::string_view text, const char* fallback) {
    std::string name;
    for (const char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_')
            name += c;
    return name.empty() ? fallback : name;
}

// A value the reader gives back as it stands: no blank at either end (they are trimmed), no line
// end or NUL (refused by the writer), at most 999 characters.
std::string valueFrom(std::string_view text) {
    std::string value(text.substr(0, 999));
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.erase(0, 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.pop_back();
    return value;
}

const std::string& scratchFile() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("lokmar-fuzz-ini-" + std::to_string(::getpid())))
            .string();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const std::string section = nameFrom(input.text(12), "S");
    const std::string key = nameFrom(input.text(12), "k");
    const std::string_view rawValue = input.text(80);
    const std::string_view fileTail = input.remaining();

    const std::string& path = scratchFile();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << "[Guard]\r\nkeep=1\r\n" << fileTail << "\r\n[Guard2]\r\nkeep=2\r\n";
    }
    const std::string guard = ReadIniValue("Guard", "keep", path);
    const std::string guard2 = ReadIniValue("Guard2", "keep", path);
    const std::string probe = ReadIniValue(section, "probe_" + key, path);

    const bool written = WriteIniValue(section, key, rawValue, path) != 0;
    const bool refusable =
        rawValue.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
    FUZZ_CHECK(written != refusable);
    if (written) {
        const std::string value = valueFrom(rawValue);
        if (value.size() == rawValue.size() && value.size() < 999) {
            FUZZ_CHECK(ReadIniValue(section, key, path) == value);
        }
    }
    if (section != "Guard" && section != "Guard2") {
        FUZZ_CHECK(ReadIniValue("Guard", "keep", path) == guard);
        FUZZ_CHECK(ReadIniValue("Guard2", "keep", path) == guard2);
    }
    FUZZ_CHECK(ReadIniValue(section, "probe_" + key, path) == probe);
    (void)SplitTextAt(fileTail, "=", 0);
    std::remove(path.c_str());
    return 0;
}
