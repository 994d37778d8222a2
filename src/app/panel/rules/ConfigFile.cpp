/*
 * Writes the panel's settings and cards as an INI-style text and reads such a text back into plain
 * strings. Writing goes through a small line builder that strips control bytes from each entry's
 * value. Reading first collects the sections and keys into maps, then looks up each wanted key by
 * its folded name. What comes back is text as the file holds it, trimmed but not judged; a card
 * value still has to pass through ImportedCardNumber before it counts as a card.
 */
#include "app/panel/rules/ConfigFile.h"

#include "app/panel/rules/FieldVerdicts.h"
#include "core/CodeText.h"
#include "core/DateFormat.h"
#include "core/IniFormat.h"
#include "link/engine/Text.h"

#include <map>

namespace lokmar {

namespace {

constexpr std::string_view kRule = "//----------------------------------------------------------//";
constexpr std::string_view kTitle = "// Configuration file for Vorlane S Utilities TKW-41  //";
constexpr std::string_view kLineEnd = "\r\n";

// Drops bytes below 0x20 and 0x7F, so "AB\r\nzone=1" becomes "ABzone=1" and stays on one line. The
// cast to unsigned matters: where char is signed, bytes from 0x80 up would compare as negative and
// be lost.
std::string WithoutControlBytes(std::string_view value) {
    std::string kept;
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F)
            kept.push_back(c);
    }
    return kept;
}

class FileLines {
public:
    // Writes the text unfiltered, unlike entry(), so it is meant for fixed lines and not for
    // values from the panel.
    void line(std::string_view text) { text_.append(text).append(kLineEnd); }
    void entry(std::string_view key, std::string_view value) {
        text_.append(key).append("=").append(WithoutControlBytes(value)).append(kLineEnd);
    }
    // Moves the text out, so the builder is spent after this call.
    std::string close() { return std::move(text_.append(kLineEnd)); }

private:
    std::string text_;
};

std::string Trimmed(std::string_view value) {
    return linktext::trimBlanks(value);
}

} // namespace

std::string ConfigFileText(const ConfigFileExport& panel, bool models9to11,
                           const LocalDateTime& now) {
    FileLines file;
    file.line(kRule);
    file.line(kTitle);
    file.line(kRule);
    file.line("[Lokmar]");
    const char* position = panel.front ? "front" : "rear";
    const char* doorSensor = panel.doorSensorDisabled ? "disabled" : "enable";
    const char* masterCard = panel.normalCardMode ? "disabled" : "enable";
    // The two model groups differ in the order of their keys as well as in the set: only models
    // 9-11 get the codes and sync_calendar. The reader finds keys by name, so the order does not
    // matter to it.
    if (models9to11) {
        file.entry("name", Trimmed(panel.name));
        file.entry("rack_id", Trimmed(panel.rack));
        file.entry("admin_code", EncryptCodeText(Trimmed(panel.adminCode), 2));
        file.entry("user_code", EncryptCodeText(Trimmed(panel.userCode), 2));
        file.entry("sync_calendar", panel.syncCalendar ? "enable" : "disabled");
        file.entry("zone", Trimmed(panel.zone));
        file.entry("position", position);
        file.entry("optDoorSensor", doorSensor);
        file.entry("optMasterCard", masterCard);
    } else {
        file.entry("name", Trimmed(panel.name));
        file.entry("zone", Trimmed(panel.zone));
        file.entry("position", position);
        file.entry("rack_id", Trimmed(panel.rack));
        file.entry("optDoorSensor", doorSensor);
        file.entry("optMasterCard", masterCard);
    }
    file.line("[MasterCard]");
    file.entry("1", panel.adminCard);
    file.line("[UserCard]");
    // Keys count from 1 and the array from 0: key 1 holds cards[0]. An empty box still gets its
    // line, with nothing after the equals sign.
    for (std::size_t n = 1; n <= panel.cards.size(); ++n)
        file.entry(std::to_string(n), panel.cards[n - 1]);
    file.line("[LastUpdate]=" + FormatDateText(now, "YYYY/MM/DD HH:NN:SS"));
    return file.close();
}

ConfigFileImport ParseConfigFile(std::string_view content) {
    // Section and key names folded to lower case; the first of each name wins.
    std::map<std::string, std::map<std::string, std::string>> sections;
    // The section that takes the entries being read. It is null before the first section and
    // inside a repeated one, and entries met then are skipped. Map nodes do not move, so the
    // pointer stays good while other sections are added.
    std::map<std::string, std::string>* current = nullptr;
    std::map<std::string, bool> seenSection;
    ini::Lines lines(content);
    ini::Line line;
    const auto folded = [](std::string_view name) {
        std::string lower(name);
        for (char& c : lower)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        return lower;
    };
    while (lines.Next(line)) {
        if (const auto section = ini::SectionName(line.text)) {
            const std::string name = folded(*section);
            // A repeated section is not read again: the first one holds the keys.
            current = seenSection[name] ? nullptr : &sections[name];
            seenSection[name] = true;
            continue;
        }
        if (current == nullptr)
            continue;
        // emplace leaves a key that is already there untouched, which is what makes the first one
        // win.
        if (const auto entry = ini::EntryOf(line.text))
            current->emplace(folded(entry->key), std::string(entry->value));
    }
    // Uses find and not operator[], so looking up a missing section or key adds nothing to the
    // maps. The names are folded the same way as on reading, so "optDoorSensor" finds its
    // lower-case entry.
    const auto value = [&](std::string_view section, std::string_view key) -> std::string {
        const auto s = sections.find(folded(section));
        if (s == sections.end())
            return {};
        const auto k = s->second.find(folded(key));
        return k == s->second.end() ? std::string() : Trimmed(k->second);
    };
    ConfigFileImport file;
    file.name = value("Lokmar", "name");
    file.zone = value("Lokmar", "zone");
    file.rackId = value("Lokmar", "rack_id");
    // Both codes are passed on as the file holds them, still encoded; nothing is decoded here.
    file.adminCode = value("Lokmar", "admin_code");
    file.userCode = value("Lokmar", "user_code");
    file.syncCalendar = value("Lokmar", "sync_calendar");
    file.optDoorSensor = value("Lokmar", "optDoorSensor");
    file.position = value("Lokmar", "position");
    file.optMasterCard = value("Lokmar", "optMasterCard");
    file.masterCard = value("MasterCard", "1");
    for (std::size_t n = 1; n <= file.userCards.size(); ++n)
        file.userCards[n - 1] = value("UserCard", std::to_string(n));
    return file;
}

std::string ImportedCardNumber(const std::string& value) {
    return ReceivedCard(value);
}

std::string ProposedConfigFileName(const std::string& handleId) {
    // The separators go first because removing one can bring two dots together: "K./.7" becomes
    // "K..7", then "K7", and the name is "K7.txt". An empty ID gives just ".txt".
    std::string name = linktext::replaceAll(WithoutControlBytes(handleId), "/", "");
    name = linktext::replaceAll(std::move(name), "\\", "");
    while (name.find("..") != std::string::npos)
        name = linktext::replaceAll(std::move(name), "..", "");
    return name + ".txt";
}

} // namespace lokmar
