/*
 * Builds the frame sequences of a factory initialisation and of a full read as plain rows; the
 * caller does the queuing. The initialisation draws on the panel, the chosen model and one clock
 * reading, and follows its writes with reads of the same values, the motor parameter excepted. Its
 * order matters twice over: panel cells are refreshed before later steps use them, and slot 54
 * comes last. The first refused body stops the sequence, which the caller must check before using
 * the rows.
 */
#include "link/fieldengine/FactoryInit.h"

#include "link/engine/HandleBuffer.h"
#include "link/engine/Text.h"
#include "link/fieldengine/FieldText.h"
#include "link/fieldengine/ModelDefaults.h"
#include "link/protocol/HandleCommands.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace lokmar {
namespace {

constexpr int LastSlotOfImage = 55;
constexpr int SequenceEndSlot = kBatchEndSlot;
constexpr std::string_view EmptyCard = "FFFFFFFF";

// The width is a minimum: 241231 at width 6 gives "03AE4F", while a value needing more digits
// would lengthen the text.
std::string HexPadded(long long value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llX", width, value);
    return text;
}

// 31 December 2024 gives 241231. The largest result, 991231, needs five hex digits, so the six
// used for it always suffice.
long long DateNumber(const LocalDateTime& now) {
    return (now.year % 100) * 10000LL + now.month * 100LL + now.day;
}

// The seconds since midnight as the handle tools have always printed them: seven significant
// digits, the decimal point dropped ("45296.78" gives 4529678).
long long SecondsDigits(const LocalDateTime& now) {
    const double seconds =
        now.hour * 3600.0 + now.minute * 60.0 + now.second + now.millisecond / 1000.0;
    char text[32];
    // "%.7g" also drops trailing zeros, so the digit count varies: 12:34:56.780 gives 4529678, but
    // 12:34:56.000 gives 45296. The smallest non-zero time is 0.001, too large for exponent form,
    // which std::stoll would cut short.
    std::snprintf(text, sizeof text, "%.7g", seconds);
    std::string digits(text);
    std::erase(digits, '.');
    return std::stoll(digits);
}

struct GroupTexts {
    const char* name;
    const char* rack;
};

GroupTexts GroupTextsOf(int model) {
    return IsPanelModelGroup(model) ? GroupTexts{"Handle", "default_rack"}
                                    : GroupTexts{"Lokmar_name", "Demo_Rack_A"};
}

void AddWriteAndRead(RowSequence& rows, int field, std::string_view data) {
    rows.Add(CmdWriteField(field, data));
    rows.Add(CmdReadField(field));
}

// Without the empty flag the slot is only read, so the card stored there is kept.
void AddCardSlot(RowSequence& rows, int slot, bool empty) {
    if (empty) {
        rows.Add(CmdWriteCardSlot(slot, EmptyCard));
    }
    rows.Add(CmdReadCardSlot(slot));
}

// Field 0A as the configuration tools write it: option, mode, comma, detection summary.
std::string Summary(const InitPanel& panel) {
    // Reads cells 6, 7 and 9 as they stand, so the detection and administrator option cells must
    // be refreshed first. With cell 7 at "0" and cell 6 at "01" the result is "00,00".
    const std::string detection = DetectionSummary(panel.txtPar[6]);
    if (panel.txtPar[7] == "1") {
        return "1" + linktext::charAt(panel.txtPar[9], 2) + "," + detection;
    }
    return "00," + detection;
}

// Refreshes a parameter cell from its option pair, as the initialisation does before reading it.
std::string Cell(InitPanel& panel, PanelOption option) {
    // Replays the click of the selected button, so whatever text the cell held before is replaced
    // by the code of the selection.
    OptionClick(panel, option, panel.pair(option).selected, true);
    return panel.txtPar[SpecOf(option).cell];
}

} // namespace

// 31 December 2024, 23:59:59 gives "LMID-03AE4F399B7". Milliseconds are not used, so two calls
// within one second give the same ID.
std::string GeneratedHandleId(const LocalDateTime& now) {
    const long long time = now.hour * 10000LL + now.minute * 100LL + now.second;
    return "LMID-" + HexPadded(DateNumber(now), 6) + HexPadded(time, 5);
}

// 31 December 2024, 12:34:56.780 gives "SN03AE4F00451E0E".
std::string GeneratedSerialNumber(const LocalDateTime& now) {
    return "SN" + HexPadded(DateNumber(now), 6) + HexPadded(SecondsDigits(now), 8);
}

std::string LastUpdateText(const LocalDateTime& now) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d", now.year, now.month, now.day,
                  now.hour, now.minute);
    return text;
}

FactoryModel FactoryModelOfEntry(std::string_view modelEntry) {
    FactoryModel model;
    const long long number = ModelNumberOfEntryText(modelEntry);
    model.model = number >= 1 && number <= 11 ? static_cast<int>(number) : 1;
    // Models 10 and 11 become ':' and ';', the characters after '9'. ModelOfField01 undoes this by
    // subtracting 48.
    model.modelCharacter = static_cast<char>('0' + model.model);
    model.name = ModelNameOfEntry(modelEntry);
    return model;
}

// A negative maximum passes through and makes the slot loops run zero times.
int LastCardSlot(int maxCardAddress) {
    return std::min(maxCardAddress, LastSlotOfImage);
}

RowSequence FactoryInitRows(InitPanel& panel, const FactoryInitInput& input) {
    RowSequence rows;
    const int model = input.model.model;
    const GroupTexts group = GroupTextsOf(model);

    if (panel.resetHandleId) {
        rows.Add(CmdWriteField(0, GeneratedHandleId(input.now)));
    }
    rows.Add(CmdReadField(0));

    const std::string reader = Cell(panel, PanelOption::Reader);
    const std::string option = Cell(panel, PanelOption::AdminOption);
    // Reader "0", option "1" and model 3 give "013"; the third character is the one ModelOfField01
    // reads back.
    AddWriteAndRead(rows, 1, reader + option + input.model.modelCharacter);

    const std::string detection = Cell(panel, PanelOption::Detection);
    const std::string& motor =
        detection == "00" ? input.motorParameterWithSensor : input.motorParameterWithoutSensor;
    // A parameter of any other length leaves out this write alone; the sequence continues with the
    // detection write.
    if (motor.size() == 8) {
        rows.Add(CmdWriteMotorParameter(motor));
    }
    rows.Add(CmdWriteSensorDetection(detection));
    rows.Add(CmdReadSensorDetection());

    // Without the administrator option the mode is forced to "00", whatever cell 9 holds.
    const std::string mode = option == "1" ? panel.txtPar[9] : "00";
    rows.Add(CmdWriteAdminMode(mode, panel.txtPar[8]));
    rows.Add(CmdReadAdminMode());

    AddWriteAndRead(rows, 2, input.model.name);
    AddWriteAndRead(rows, 3, GeneratedSerialNumber(input.now));
    AddWriteAndRead(rows, 4, group.name);
    AddWriteAndRead(rows, 5, Cell(panel, PanelOption::HandlePos));
    AddWriteAndRead(rows, 6, "Demo_Zone_A");
    AddWriteAndRead(rows, 7, group.rack);
    AddWriteAndRead(rows, 8, LastUpdateText(input.now));
    AddWriteAndRead(rows, 9,
                    IsPanelModelGroup(model) ? input.codes.password12 : input.codes.password8);
    // Must stay after the Cell calls for AdminOption and Detection, which refresh cells 7 and 6.
    AddWriteAndRead(rows, 10, Summary(panel));
    rows.Add(CmdWriteSensorMode(Cell(panel, PanelOption::SensorType)));
    rows.Add(CmdReadSensorMode());

    const int lastSlot = LastCardSlot(input.maxCardAddress);
    for (int slot = 0; slot <= lastSlot; ++slot) {
        AddCardSlot(rows, slot, panel.resetCards);
    }
    // Keeps slot 54 at the end. A maximum of 40 adds it after slot 40, a maximum of 55 repeats it
    // after slot 55, and at exactly 54 the loop has already ended with it.
    if (input.maxCardAddress != SequenceEndSlot) {
        AddCardSlot(rows, SequenceEndSlot, panel.resetCards);
    }
    return rows;
}

FrameRows ReadAllRows(bool includeCardSlots, int maxCardAddress, bool endWithSlot54) {
    RowSequence rows;
    for (int field = 0; field <= 10; ++field) {
        rows.Add(CmdReadField(field));
    }
    for (const std::string& status :
         {CmdReadSensorMode(), CmdReadLastCard(), CmdReadSensorDetection(), CmdReadAdminMode()}) {
        rows.Add(status, WaitTime::T2);
    }
    // Stays -1 when no slots are read, so the closing read of slot 54 is still added if asked for.
    int lastRead = -1;
    if (includeCardSlots) {
        lastRead = LastCardSlot(maxCardAddress);
        for (int slot = 0; slot <= lastRead; ++slot) {
            rows.Add(CmdReadCardSlot(slot));
        }
    }
    if (endWithSlot54 && lastRead != SequenceEndSlot) {
        rows.Add(CmdReadCardSlot(SequenceEndSlot));
    }
    return rows.TakeRows();
}

} // namespace lokmar
