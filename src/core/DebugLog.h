#pragma once

// The hourly debug logs: INI files in the program folder, one per hour ("2026120509_Debug.ini"
// for errors, "2026120509_Debug_IO.ini" for serial traffic), section Debug, one key per entry:
//   2026-Dec-05 09:07:03  0001=9999)   GeneralFunction     CBytetoXXError.<message>
//
// Entries are appended to the hour's file instead of rewriting it: see docs/core.md.

#include "core/Clock.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_set>

namespace lokmar {

// Numbers of the last error-log and I/O-log entries; the caller raises one before each write.
struct LogCounters {
    int ErrorLogCounter = 0;
    int IoLogCounter = 0;
};
LogCounters& logCounters();

// "YYYY-MMM-DD HH:NN:SS", two blanks, the counter zero-padded to four digits.
std::string DebugLogKey(const LocalDateTime& when, int counter);

// Code, ") ", blanks up to column 9, module, blanks up to column 29, procedure, ".", message.
// Line breaks and NULs in the message are written as "<0D>", "<0A>" and "<00>" so that an
// entry stays one line.
std::string DebugLogValue(double code, std::string_view module, std::string_view procedure,
                          std::string_view message);

// "YYYYMMDDHH" of the local time.
std::string HourStamp(const LocalDateTime& when);

// One family of hour files ("Debug.ini" or "Debug_IO.ini") in one folder.
class HourlyIniLog {
public:
    explicit HourlyIniLog(std::string suffix);

    // Where and on which clock the log writes. Without a folder every entry is dropped.
    void Configure(std::string folder, const Clock& clock);

    // Writes one entry. Reads the clock once for the key and once for the file name. A write
    // the system refuses is ignored: the entry is lost and the program carries on.
    void Write(int counter, std::string_view module, std::string_view procedure,
               std::string_view message, double code);

    std::string PathFor(const LocalDateTime& when) const;

private:
    // What we know of the hour file we append to, loaded once when the hour begins and again
    // only when its size is not what our own appends left.
    struct HourFile {
        std::string path;
        std::unordered_set<std::string> keys; // lower-case keys of section Debug
        bool debugIsLastSection = false;      // appending lands in section Debug
        bool endsWithLineEnd = true;
        std::string lineEnd = "\r\n";
        off_t size = 0;
    };

    void Load(const std::string& path);
    // Appends the entry at the end of the hour file; false when it cannot go there (key already
    // present, section Debug not last, file not openable).
    bool Append(const std::string& key, const std::string& value);

    std::string suffix_;
    std::string folder_;
    const Clock* clock_;
    HourFile hour_;
};

// The program's two logs.
struct DebugLogs {
    HourlyIniLog error{"Debug.ini"};
    HourlyIniLog io{"Debug_IO.ini"};
};
DebugLogs& debugLogs();

// Points both logs at folder (the program folder; tests pass a temporary one) and clock.
void UseDebugLogFolder(const std::string& folder, const Clock& clock = systemClock());

// One entry in the hour's error log / I/O log. Neither touches the counters.
void ErrorLogWriter(int counter, std::string_view module, std::string_view procedure,
                    std::string_view message, double code);
void IoLogWriter(int counter, std::string_view module, std::string_view procedure,
                 std::string_view message, double code);

} // namespace lokmar
