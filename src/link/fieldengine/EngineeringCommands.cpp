/*
 * Translates a row of the buffer view, or a whole image, into the command frames that read or
 * write it. Nothing is sent here: the results carry the frames in sending order or a refusal text.
 * DoWriteFieldRows picks the decoded or the raw translation. Both take the characters they must
 * preserve from the current image, because field 01, field 0A and the administrator mode repeat
 * parts of each other and are rewritten together. The image is only read, so a write is as current
 * as the last values stored in it.
 */
#include "link/fieldengine/EngineeringCommands.h"

#include "core/ByteText.h"
#include "link/engine/Text.h"
#include "link/fieldengine/FactoryInit.h"
#include "link/fieldengine/FieldText.h"
#include "link/protocol/HandleCommands.h"

#include <algorithm>
#include <array>

namespace lokmar {
namespace {

constexpr int SequenceEndSlot = kBatchEndSlot;
constexpr int FirstAdminSlot = 50;
constexpr std::string_view EmptyCard = "FFFFFFFF";

// substr stops at the end of the text, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The characters of field 01 and of the administrator mode that the writes combine.
struct ImageParts {
    std::string f11, f12, f13; // reader, administrator option, model character
    std::string am2;           // second character of AdminMode
    std::string detection;     // SensorDetection as stored
};

// Field 01 "102" gives "1", "0" and "2". A field that is too short gives empty parts instead of an
// access out of range.
ImageParts PartsOf(const HandleBuffer& image) {
    const std::string& f1 = image.HandleField[1];
    return {linktext::charAt(f1, 1), linktext::charAt(f1, 2), linktext::charAt(f1, 3),
            linktext::charAt(image.AdminMode, 2), image.SensorDetection};
}

// Row 14 switches the administrator option. The model character of field 01 is written back
// with the option, so the handle keeps its model.
void AddAdminOption(RowSequence& rows, const ImageParts& parts, bool available,
                    const std::string& detectionPart, const std::string& timeout) {
    // Only the middle character changes: "102" made available is sent as "112".
    rows.Add(CmdWriteField(1, parts.f11 + (available ? "1" : "0") + parts.f13));
    if (available) {
        rows.Add(CmdWriteField(10, "1" + parts.am2 + "," + detectionPart));
    } else {
        rows.Add(CmdWriteField(10, "00," + detectionPart));
        // Withdrawing the option also switches the administrator mode off, so the handle's mode
        // agrees with the "00" just written to field 0A.
        rows.Add(CmdWriteAdminMode("00", timeout));
    }
}

void AddAdminMode(RowSequence& rows, const ImageParts& parts, bool enable,
                  const std::string& timeout) {
    rows.Add(CmdWriteAdminMode(enable ? "01" : "00", timeout));
    // Field 0A repeats option, mode and detection, so it follows each mode change. Option "1",
    // mode enabled and summary "01" give "11,01".
    rows.Add(
        CmdWriteField(10, parts.f12 + (enable ? "1," : "0,") + DetectionSummary(parts.detection)));
}

// Detection "enable" sends "00" (sensor fitted) and summarises it as "01" in field 0A.
void AddDetection(RowSequence& rows, const ImageParts& parts, bool enable) {
    rows.Add(CmdWriteSensorDetection(enable ? "00" : "01"));
    rows.Add(CmdWriteField(10, parts.f12 + parts.am2 + (enable ? ",01" : ",00")));
}

// An empty value counts as disabled. Callers therefore test this first and also check for
// "enable", so that any other text sends nothing.
bool IsDisabledText(std::string_view value) {
    return value.empty() || StartsWith(value, "disabled");
}

// Takes the words the decoded view shows. Unknown text is handled by row: the reader falls back to
// "1", the sensor type is refused, and the option, mode and detection rows produce an empty
// sequence.
CommandOutcome DecodedWrite(int row, std::string_view value, const FieldWriteContext& context) {
    const ImageParts parts = PartsOf(context.image);
    RowSequence rows;
    switch (row) {
    case RowField01: {
        const std::string reader = value == "MiFARE" ? "0" : value == "NumPad" ? "2" : "1";
        // An option other than "1" is written as "0", even when missing, so the model character is
        // not moved into the option's place.
        rows.Add(CmdWriteField(1, reader + (parts.f12 == "1" ? "1" : "0") + parts.f13));
        break;
    }
    case RowSensorType:
        if (value != "Normal Open" && value != "Normal Close") {
            return Refusal("Invalid Sensor type: ([Normal Open] or [Normal Close])");
        }
        rows.Add(CmdWriteSensorMode(value == "Normal Open" ? "00" : "01"));
        break;
    case RowAdminOption:
        if (value == "available") {
            AddAdminOption(rows, parts, true,
                           DetectionSummary(context.image.SensorDetection.substr(0, 2)),
                           context.adminTimeout);
        } else if (value == "unavailable") {
            AddAdminOption(rows, parts, false, DetectionSummary(parts.detection),
                           context.adminTimeout);
        }
        break;
    case RowAdminMode:
        if (IsDisabledText(value) || StartsWith(value, "enable")) {
            AddAdminMode(rows, parts, !IsDisabledText(value), context.adminTimeout);
        }
        break;
    case RowSensorDetection:
        if (IsDisabledText(value) || StartsWith(value, "enable")) {
            AddDetection(rows, parts, !IsDisabledText(value));
        }
        break;
    case RowResetPassword:
        rows.Add(CmdReadField(0));
        break;
    default:
        // The fields of the handle take the value as typed; a row outside 00 to 0A that has no
        // case of its own adds no frame.
        if (row >= RowField00 && row <= RowField0A) {
            rows.Add(CmdWriteField(row, value));
        }
        break;
    }
    return OutcomeOf(std::move(rows));
}

// Row 15 raw: mode "00"/"01" followed by a timeout of 0 to 10.
std::string RawAdminModeProblem(std::string_view value) {
    // The length comes first, so that both substr calls below take exactly two characters.
    if (value.size() != 4) {
        return "invalid length";
    }
    const std::string_view mode = value.substr(0, 2);
    if (mode != "00" && mode != "01") {
        return "invalid master option";
    }
    const auto timeout = ParseUpperHex(value.substr(2, 2));
    // The timeout is hexadecimal: "010A" passes with 10, "010B" is refused with 11.
    if (!timeout || *timeout > 10) {
        return "invalid master timeout value";
    }
    return {};
}

struct MotorGroup {
    const char* name;
    // Compared with the parsed hexadecimal byte, so a limit of 200 admits up to "C8" and 60 up to
    // "3C".
    long long limit;
};

// Row 17 raw: the four bytes [open_time][hold_time][open_confirm][close_confirm], left-padded
// with zero characters to eight.
CommandOutcome RawMotorParameter(std::string_view value) {
    static constexpr std::array<MotorGroup, 4> groups{
        {{"open_time", 200}, {"hold_time", 60}, {"open_confirm", 200}, {"close_confirm", 60}}};
    // Padding on the left means a short value fills the last groups: "3C" becomes "0000003C",
    // which sets close_confirm to 60 and the other three to 0.
    const std::string parameter = Right("00000000" + std::string(value), 8);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto number = ParseUpperHex(std::string_view(parameter).substr(i * 2, 2));
        if (!number || *number > groups[i].limit) {
            // The first group out of range ends the check, and its name goes into the refusal; no
            // frame has been built by then.
            return Refusal(std::string("invalid [") + groups[i].name + "]");
        }
    }
    RowSequence rows;
    rows.Add(CmdWriteMotorParameter(parameter));
    return OutcomeOf(std::move(rows));
}

CommandOutcome RawWrite(int row, std::string_view value, const FieldWriteContext& context) {
    const ImageParts parts = PartsOf(context.image);
    // The raw view summarises detection from the trimmed value: "01" (off) gives "00".
    const std::string d = linktext::trimBlanks(context.image.SensorDetection) == "01" ? "00" : "01";
    RowSequence rows;
    switch (row) {
    case RowSensorType:
        // A single character is padded, so "1" is sent as "01".
        rows.Add(CmdWriteSensorMode(Right("00" + std::string(value), 2)));
        break;
    case RowAdminOption:
        if (value == "0" || value == "1") {
            AddAdminOption(rows, parts, value == "1", d, context.adminTimeout);
        }
        break;
    case RowAdminMode:
        if (const std::string problem = RawAdminModeProblem(value); !problem.empty()) {
            return Refusal(problem);
        }
        // The timeout comes from the typed value here, while the decoded view and the option row
        // use context.adminTimeout.
        rows.Add(CmdWriteAdminMode(value.substr(0, 2), value.substr(2)));
        break;
    case RowSensorDetection:
        AddDetection(rows, parts, value == "enable");
        break;
    case RowMotorParameter:
        return RawMotorParameter(value);
    default:
        if (row >= RowField00 && row <= RowField0A) {
            rows.Add(CmdWriteField(row, value));
            // Field 01 carries the administrator option as its second character, so field 0A must
            // follow. The option is taken from the new value, because the image still holds the
            // old one: typing "112" with mode character "1" and summary "01" writes "11,01".
            if (row == RowField01) {
                rows.Add(CmdWriteField(10, linktext::charAt(value, 2) + parts.am2 + "," +
                                               DetectionSummary(parts.detection)));
            }
        }
        break;
    }
    return OutcomeOf(std::move(rows));
}

// True for an empty range, which lets a check without card slots pass.
bool AllFilled(auto first, auto last) {
    return std::none_of(first, last, [](const std::string& value) { return value.empty(); });
}

} // namespace

std::string AdminTimeout(std::string_view modelParameter3) {
    return modelParameter3.size() == 8 ? std::string(modelParameter3) : "0A";
}

CommandOutcome DoReadFieldRows(int row) {
    RowSequence rows;
    switch (row) {
    case RowSeparator:
        break;
    case RowSensorType:
        rows.Add(CmdReadSensorMode());
        break;
    case RowLastCard:
        rows.Add(CmdReadLastCard());
        break;
    case RowAdminOption:
        // The option is the second character of field 01; field 0A holds its summary, so both are
        // read to keep the image consistent.
        rows.Add(CmdReadField(1));
        rows.Add(CmdReadField(10));
        break;
    case RowAdminMode:
        rows.Add(CmdReadField(1));
        rows.Add(CmdReadField(10));
        rows.Add(CmdReadAdminMode());
        break;
    case RowSensorDetection:
        rows.Add(CmdReadSensorDetection());
        rows.Add(CmdReadField(10));
        break;
    case RowMotorParameter:
        return Refusal("write only");
    case RowResetPassword:
        rows.Add(CmdReadField(0));
        break;
    case RowModelIndex:
        // The model index has no command of its own: it is the third character of field 01.
        rows.Add(CmdReadField(1));
        break;
    default:
        if (row >= RowField00 && row <= RowField0A) {
            rows.Add(CmdReadField(row));
        }
        break;
    }
    return OutcomeOf(std::move(rows));
}

bool IsUntypedPasswordWrite(int row, std::string_view value) {
    return row == RowPassword && value.empty();
}

CommandOutcome DoWriteFieldRows(int row, bool rawView, std::string_view value,
                                const FieldWriteContext& context) {
    // Checked before the views part, so an empty password is turned into a refusal in both and
    // does not reach CmdWriteField.
    if (IsUntypedPasswordWrite(row, value)) {
        return Refusal(UntypedPasswordMessage);
    }
    return rawView ? RawWrite(row, value, context) : DecodedWrite(row, value, context);
}

bool ImageHoldsAllWriteAllValues(const HandleBuffer& image, int maxCardAddress) {
    // The lower bound -1 turns a negative address into an empty slot range, as lastSlot + 1 is
    // then 0; the upper bound keeps the check to the slots that WriteAllRows sends.
    const int lastSlot = std::clamp(maxCardAddress, -1, SequenceEndSlot);
    return AllFilled(image.HandleField.begin(), image.HandleField.begin() + 11) &&
           !image.SensorMode.empty() && !image.AdminMode.empty() &&
           !image.SensorDetection.empty() &&
           AllFilled(image.CardSlot.begin(), image.CardSlot.begin() + lastSlot + 1);
}

CommandOutcome WriteAllRows(const HandleBuffer& image, int maxCardAddress) {
    // Must come before the frames are built. The padding below would turn an unread sensor mode
    // into a valid looking "00", and an unread field would be written as empty text.
    if (!ImageHoldsAllWriteAllValues(image, maxCardAddress)) {
        return Refusal("Nothing was sent: the buffer does not hold every value read from a "
                       "handle. Read the handle first (Read All).");
    }
    const ImageParts parts = PartsOf(image);
    RowSequence rows;
    // Each write is followed by a read of the same item, here and below, so the reply brings back
    // what the handle holds afterwards.
    for (int field = 0; field <= 10; ++field) {
        rows.Add(CmdWriteField(field, image.HandleField[field]));
        rows.Add(CmdReadField(field));
    }
    rows.Add(CmdWriteSensorMode(Right("00" + image.SensorMode, 2)));
    rows.Add(CmdReadSensorMode());
    rows.Add(CmdWriteAdminModeRaw(Right("0000" + image.AdminMode, 4)));
    rows.Add(CmdReadAdminMode());
    rows.Add(CmdWriteSensorDetection(Right("00" + image.SensorDetection, 2)));
    rows.Add(CmdReadSensorDetection());
    // With maxCardAddress at or above SequenceEndSlot, the last frame is the read of that slot,
    // whose reply ends the sequence in the reply parser.
    const int lastSlot = std::min(maxCardAddress, SequenceEndSlot);
    for (int slot = 0; slot <= lastSlot; ++slot) {
        const std::string& card = image.CardSlot[slot];
        // Administrator slots keep their cards only while the option is "1". With option "0", slot
        // 49 is written with its card but slot 50 with FFFFFFFF; a card not eight characters long
        // is replaced in the same way.
        const bool keep = card.size() == 8 && (slot < FirstAdminSlot || parts.f12 == "1");
        rows.Add(CmdWriteCardSlot(slot, keep ? std::string_view(card) : EmptyCard));
        rows.Add(CmdReadCardSlot(slot));
    }
    return OutcomeOf(std::move(rows));
}

std::optional<int> ParseSlotNumber(std::string_view text) {
    // Exactly two decimal digits are needed: "07" gives 7, while "7", "0A" and "55" give no slot.
    if (text.size() != 2 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const int slot = (text[0] - '0') * 10 + (text[1] - '0');
    return slot <= SequenceEndSlot ? std::optional<int>(slot) : std::nullopt;
}

namespace {
constexpr const char* InvalidSlotMessage = "invalid card_address: 00 to 54";
}

CommandOutcome WriteCardSlotRows(std::string_view slotText, std::string_view card) {
    // Incomplete input returns an empty outcome without a message; only a complete entry with an
    // invalid slot is refused below.
    if (card.size() != 8 || slotText.size() != 2) {
        return {};
    }
    const auto slot = ParseSlotNumber(slotText);
    if (!slot) {
        return Refusal(InvalidSlotMessage);
    }
    RowSequence rows;
    rows.Add(CmdWriteCardSlot(*slot, card));
    // Reads the slot back, so the image follows the handle's reply rather than the typed card.
    rows.Add(CmdReadCardSlot(*slot));
    return OutcomeOf(std::move(rows));
}

CommandOutcome ReadCardSlotRows(std::string_view slotText) {
    if (slotText.size() != 2) {
        return {};
    }
    const auto slot = ParseSlotNumber(slotText);
    if (!slot) {
        return Refusal(InvalidSlotMessage);
    }
    RowSequence rows;
    rows.Add(CmdReadCardSlot(*slot));
    return OutcomeOf(std::move(rows));
}

CardConversion ConvertCardNumber(std::string_view hexCard) {
    const std::string decimal = HexToDec(hexCard);
    // The short form keeps the last eight decimal digits, leading zeros included: "12345678" is
    // 305419896 and gives "05419896".
    return {decimal, Right(decimal, 8)};
}

// A single frame with its own wait time; no read follows, so this sequence does not bring the
// reset values into the image.
FrameRows FactoryResetRows() {
    return {{CmdHandleFactoryReset(), WaitTime::T1}};
}

} // namespace lokmar
