#pragma once

// The handle configuration file: its text as Export writes it and its keys as Import reads
// them, both pure so the file can be checked byte for byte and its reading driven with any text.

#include "app/panel/rules/CardSlotVerdicts.h"
#include "core/Clock.h"

#include <string>
#include <string_view>

namespace lokmar {

// What Export takes from the panel (codes in clear; the file holds them encoded).
struct ConfigFileExport {
    std::string name;
    std::string rack;
    std::string zone;
    std::string adminCode; // current administrator code (models 9-11)
    std::string userCode;  // current user code (models 9-11)
    bool syncCalendar = false;
    bool front = true;
    bool doorSensorDisabled = true;
    bool normalCardMode = true;
    std::string adminCard;
    CardBoxes cards;
};

// The whole file: lines ending CR LF, then the empty line that closes it. Values keep their
// bytes; a control byte in a value is dropped, so no value can start a line or key of its own.
std::string ConfigFileText(const ConfigFileExport& panel, bool models9to11,
                           const LocalDateTime& now);

// The keys Import reads; a missing key reads as the empty text. Values are trimmed.
struct ConfigFileImport {
    std::string name, zone, rackId, adminCode, userCode, syncCalendar;
    std::string optDoorSensor, position, optMasterCard;
    std::string masterCard; // section MasterCard, key 1
    CardBoxes userCards;    // section UserCard, keys 1-50
};
// Reads the keys with the INI rules of the program (names without regard to case, the first
// section and key of a name win).
ConfigFileImport ParseConfigFile(std::string_view content);

// What a card box takes from the file: the card by the rule of cards from the handle or a file
// (eight hexadecimal digits, taken in upper case; CardRule.h), or nothing. A file the program
// wrote comes back as it was written.
std::string ImportedCardNumber(const std::string& value);

// The file name Export proposes for a handle ID: the ID without path separators or "..",
// and ".txt".
std::string ProposedConfigFileName(const std::string& handleId);

} // namespace lokmar
