/*
 * Turns each entry into one INI line and puts it in a file named after the local hour. Write
 * builds key and value, calls Load when the path has changed, then tries Append; if that refuses,
 * the INI writer places the entry and Load runs again. The cached keys, size and ending in hour_
 * let an append go ahead without rereading while the size still matches. TrapError feeds the error
 * log with the shared counter, unless a TrapsCollected on the same thread takes the message.
 */
#include "core/DebugLog.h"
#include "platform/AsciiCase.h"
#include "platform/UniqueFd.h"

#include "core/AppSettings.h"
#include "core/AtomicFile.h"
#include "core/DateFormat.h"
#include "core/ErrorTrap.h"
#include "core/Ini.h"
#include "core/IniFormat.h"
#include "core/PrivateFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace lokmar {
namespace {

constexpr std::string_view kSection = "Debug";

// The comparison comes first because the sizes are unsigned: width - used would wrap to a huge
// count for a text longer than its column.
std::string Blanks(std::size_t width, std::size_t used) {
    return std::string(used < width ? width - used : 0, ' ');
}

// Whole codes print without a decimal point, so 9999 gives "9999".
std::string CodeText(double code) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", code);
    return text;
}

std::string OneLine(std::string_view message) {
    std::string line;
    line.reserve(message.size());
    for (char c : message) {
        switch (c) {
        case '\r':
            line += "<0D>";
            break;
        case '\n':
            line += "<0A>";
            break;
        case '\0':
            line += "<00>";
            break;
        default:
            line += c;
        }
    }
    return line;
}

} // namespace

LogCounters& logCounters() {
    static LogCounters counters;
    return counters;
}

// Four digits is a minimum: counter 10000 is written in full with five.
std::string DebugLogKey(const LocalDateTime& when, int counter) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", counter);
    return FormatDateText(when, "YYYY-MMM-DD HH:NN:SS") + "  " + number;
}

std::string DebugLogValue(double code, std::string_view module, std::string_view procedure,
                          std::string_view message) {
    const std::string codeText = CodeText(code);
    // For code 9999 this is four digits, ") " and two blanks, eight characters, so the module
    // starts in column 9. A longer code or module pushes the rest to the right instead of being
    // cut.
    std::string value = codeText + ") " + Blanks(6, codeText.size());
    value += module;
    value += Blanks(20, module.size());
    value += procedure;
    value += '.';
    value += OneLine(message);
    return value;
}

std::string HourStamp(const LocalDateTime& when) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d", when.year, when.month, when.day,
                  when.hour);
    return stamp;
}

HourlyIniLog::HourlyIniLog(std::string suffix)
    : suffix_(std::move(suffix)), clock_(&systemClock()) {}

// The clock is kept by address and must outlive its use here. Clearing hour_ empties the
// remembered path, so the next Write loads the file afresh.
void HourlyIniLog::Configure(std::string folder, const Clock& clock) {
    folder_ = std::move(folder);
    clock_ = &clock;
    hour_ = {};
}

std::string HourlyIniLog::PathFor(const LocalDateTime& when) const {
    return folder_ + "/" + HourStamp(when) + "_" + suffix_;
}

void HourlyIniLog::Write(int counter, std::string_view module, std::string_view procedure,
                         std::string_view message, double code) {
    if (folder_.empty()) {
        return;
    }
    try {
        const std::string key = DebugLogKey(clock_->localNow(), counter);
        const std::string value = DebugLogValue(code, module, procedure, message);
        const std::string path = PathFor(clock_->localNow());
        // Differs when a new hour begins, after Configure, and after a failed append, which clears
        // the path.
        if (path != hour_.path) {
            Load(path);
        }
        if (!Append(key, value)) {
            // Rare: the key is left from an earlier run of this hour, or someone added a
            // section after Debug. The INI writer replaces or inserts at the right place.
            WriteIniValue(kSection, key, value, path);
            // The INI writer changed the file outside Append, so the cached size and keys are out
            // of date.
            Load(path);
        }
    } catch (...) {
        // A log entry that cannot be written is lost; the program carries on.
    }
}

void HourlyIniLog::Load(const std::string& path) {
    // Starts from the defaults so that no key of the previous hour's file survives.
    hour_ = {};
    hour_.path = path;
    const auto content = ReadWholeFile(path);
    if (!content || content->empty()) {
        hour_.debugIsLastSection = true; // an empty file gets the section header first
        return;
    }
    hour_.size = static_cast<off_t>(content->size());
    // Appended lines take over the line end the file already uses.
    hour_.lineEnd = std::string(ini::LineEndOf(*content));
    hour_.endsWithLineEnd = content->back() == '\n';
    bool inDebug = false;
    bool debugSeen = false;
    ini::Lines lines(*content);
    ini::Line line;
    while (lines.Next(line)) {
        if (const auto name = ini::SectionName(line.text)) {
            // Only the first Debug section is read, so appends must not go to a later one.
            inDebug = !debugSeen && ini::SameName(*name, kSection);
            debugSeen = debugSeen || inDebug;
            // Overwritten at each section header, so after the loop it tells whether the last
            // section is the Debug section that counts.
            hour_.debugIsLastSection = inDebug;
        } else if (const auto entry = ini::EntryOf(line.text); entry && inDebug) {
            // Stored in lower case, as Append looks keys up in lower case; this makes the
            // duplicate check ignore case.
            hour_.keys.insert(LowerAscii(entry->key));
        }
    }
}

bool HourlyIniLog::Append(const std::string& key, const std::string& value) {
    // The logs name cards, requests and backups: the program's account's alone.
    UniqueFd file = OpenPrivateForAppend(hour_.path);
    // The size is taken from the open descriptor, so it belongs to the very file that will be
    // written.
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0) {
        return false;
    }
    if (status.st_size != hour_.size) {
        Load(hour_.path); // changed behind our back (removed, rewritten by an INI write)
    }
    // Checked after a possible reload, so the decision rests on the file's present content. False
    // sends Write to the INI writer.
    if (hour_.keys.count(LowerAscii(key)) != 0 || !hour_.debugIsLastSection) {
        return false;
    }
    std::string text;
    // An empty file needs the section header first. One whose last line is unfinished needs a line
    // end, or the new entry would be glued to that line.
    if (hour_.size == 0) {
        text += "[" + std::string(kSection) + "]" + hour_.lineEnd;
    } else if (!hour_.endsWithLineEnd) {
        text += hour_.lineEnd;
    }
    text += key + "=" + value + hour_.lineEnd;
    if (WriteAllBytes(file.get(), text)) {
        // Keeps the cache in step with our own append; otherwise the next entry would see a
        // different size and reload the file.
        hour_.size += static_cast<off_t>(text.size());
        hour_.endsWithLineEnd = true;
        hour_.keys.insert(LowerAscii(key));
    } else {
        hour_.path.clear(); // the file is in an unknown state: read it again next time
    }
    // True even after a failed write: part of the text may already be in the file, so Write does
    // not go on to the INI writer with the same entry.
    return true;
}

DebugLogs& debugLogs() {
    static DebugLogs logs;
    return logs;
}

void UseDebugLogFolder(const std::string& folder, const Clock& clock) {
    debugLogs().error.Configure(folder, clock);
    debugLogs().io.Configure(folder, clock);
}

void ErrorLogWriter(int counter, std::string_view module, std::string_view procedure,
                    std::string_view message, double code) {
    debugLogs().error.Write(counter, module, procedure, message, code);
}

void IoLogWriter(int counter, std::string_view module, std::string_view procedure,
                 std::string_view message, double code) {
    debugLogs().io.Write(counter, module, procedure, message, code);
}

namespace {
// The innermost collector of the current thread, or null when traps go to the log. Other threads
// have their own pointer.
thread_local TrapsCollected* collecting = nullptr;
} // namespace

// Remembers the collector it displaces, so collectors can be nested and the inner one takes the
// messages.
TrapsCollected::TrapsCollected(Sink sink) : sink_(std::move(sink)), outer_(collecting) {
    collecting = this;
}

// Restores the outer collector. This relies on collectors ending in reverse order of creation, on
// the thread that created them.
TrapsCollected::~TrapsCollected() {
    collecting = outer_;
}

void TrapError(std::string_view module, std::string_view tag, std::string_view message) {
    // Tested before the log setting, so a sink receives messages even when logging is switched
    // off, and the counter stays untouched.
    if (collecting) {
        collecting->sink_(module, tag, message);
        return;
    }
    if (appSettings().optEnableLog_Process != 1) {
        return;
    }
    // Raised before the write, so the first entry carries 0001.
    ++logCounters().ErrorLogCounter;
    ErrorLogWriter(logCounters().ErrorLogCounter, module, tag, message, 9999);
}

} // namespace lokmar
