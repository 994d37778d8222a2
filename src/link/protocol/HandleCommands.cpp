/*
 * Builds each command body as a fixed head, an optional two-digit number and the values. The
 * builders with parameters end in one shared helper that passes each value through SafeFrameValue,
 * so a bad byte refuses the whole body. The result carries no framing yet. Builders without
 * parameters return a plain string, as nothing in them can be refused.
 */
#include "link/protocol/HandleCommands.h"

#include <initializer_list>

namespace lokmar {

namespace {

// Puts the builder's name in front of the reason, so that the error text tells which command was
// refused.
CommandBody refusedBy(std::string_view builder, const std::string& reason) {
    return CommandBody::Refused(std::string(builder) + ": " + reason);
}

// head + each value in its safe form; the first unsafe value refuses the whole body.
CommandBody headWithValues(std::string_view builder, std::string_view head,
                           std::initializer_list<std::string_view> values) {
    std::string body(head);
    for (std::string_view value : values) {
        CommandBody safe = SafeFrameValue(value);
        // Returning here drops the part already built, so a caller gets a complete body or none.
        if (!safe.ok())
            return refusedBy(builder, safe.error);
        body += safe.text;
    }
    return CommandBody::Built(std::move(body));
}

// head + a field or slot number, then the values.
CommandBody headWithNumber(std::string_view builder, std::string_view head, int number,
                           std::initializer_list<std::string_view> values = {}) {
    // hex2 accepts 0 to 255, which is wider than the field and slot ranges; keeping to those is up
    // to the caller.
    std::optional<std::string> digits = hex2(number);
    if (!digits)
        return refusedBy(builder, "the number " + std::to_string(number) +
                                      " does not fit two hexadecimal digits (0-255)");
    std::string numberedHead(head);
    numberedHead += *digits;
    return headWithValues(builder, numberedHead, values);
}

} // namespace

CommandBody CmdReadField(int field) {
    return headWithNumber("CmdReadField", "7101", field);
}

CommandBody CmdWriteField(int field, std::string_view value) {
    // Padding comes before escaping, so a "<" counts as one of the sixteen characters; the other
    // order could cut an escape in half. The local string must also outlive the call, because the
    // list holds only a view of it. Field 10 with "AB" gives "61090AAB" and fourteen blanks.
    const std::string padded = pad16(value);
    return headWithNumber("CmdWriteField", "6109", field, {padded});
}

CommandBody CmdReadCardSlot(int slot) {
    return headWithNumber("CmdReadCardSlot", "5101", slot);
}

CommandBody CmdWriteCardSlot(int slot, std::string_view card) {
    // A card of another width would shift what the handle reads as the card.
    if (card.size() != kCardWidth)
        return refusedBy("CmdWriteCardSlot", "the card \"" + SafeMixXX(card) + "\" is not " +
                                                 std::to_string(kCardWidth) + " characters long");
    // The width was tested on the unescaped card. Slot 54 with "FFFFFFFF" gives "410536FFFFFFFF".
    return headWithNumber("CmdWriteCardSlot", "4105", slot, {card});
}

std::string CmdReadSensorMode() {
    return "1500";
}

CommandBody CmdWriteSensorMode(std::string_view sensorType) {
    // Only the bytes of the value are checked, not its length or meaning; the same holds for the
    // other builders below that take values.
    return headWithValues("CmdWriteSensorMode", "1301", {sensorType});
}

std::string CmdReadLastCard() {
    return "8100";
}

std::string CmdReadSensorDetection() {
    return "1900";
}

CommandBody CmdWriteSensorDetection(std::string_view detection) {
    return headWithValues("CmdWriteSensorDetection", "1701", {detection});
}

CommandBody CmdWriteMotorParameter(std::string_view parameter) {
    return headWithValues("CmdWriteMotorParameter", "1104", {parameter});
}

std::string CmdReadAdminMode() {
    return "1B00";
}

CommandBody CmdWriteAdminMode(std::string_view mode, std::string_view timeout) {
    return headWithValues("CmdWriteAdminMode", "1A02", {mode, timeout});
}

CommandBody CmdWriteAdminModeRaw(std::string_view adminModeAsRead) {
    return headWithValues("CmdWriteAdminModeRaw", "1A01", {adminModeAsRead});
}

CommandBody CmdSetClock(std::string_view yymmddhhnnss) {
    return headWithValues("CmdSetClock", "1C06", {yymmddhhnnss});
}

std::string CmdClockFollowUp() {
    return "1D00";
}

std::string CmdHandleFactoryReset() {
    return "9200";
}

} // namespace lokmar
