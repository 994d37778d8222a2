#pragma once

#include "link/engine/HandleBuffer.h"
#include "link/fieldengine/FrameRows.h"

#include <optional>
#include <string>
#include <string_view>

namespace lokmar {

// Rows of the buffer view's value list that the field commands address.
enum FieldRow : int {
    RowField00 = 0,
    RowField01 = 1,
    RowPassword = 9,
    RowField0A = 10,
    RowSeparator = 11,
    RowSensorType = 12,
    RowLastCard = 13,
    RowAdminOption = 14,
    RowAdminMode = 15,
    RowSensorDetection = 16,
    RowMotorParameter = 17,
    RowResetPassword = 18,
    RowModelIndex = 19,
};

// What a field write needs of the handle image, taken from the HandleBuffer.
struct FieldWriteContext {
    const HandleBuffer& image;
    std::string adminTimeout; // T: the model's ModelParameter3 when 8 characters, else "0A"
};

// T of the administrator-mode writes: the parameter when it has exactly 8 characters, else "0A".
std::string AdminTimeout(std::string_view modelParameter3);

CommandOutcome DoReadFieldRows(int row);

// The decoded view (Check37 unticked) and the raw view (ticked) of DoWriteField.
CommandOutcome DoWriteFieldRows(int row, bool rawView, std::string_view value,
                                const FieldWriteContext& context);

// The password row shows only its mask, and a click on it leaves Text4 empty. An empty value for
// that row therefore never stands for a typed password: writing it would blank the handle's
// configuration password, so it is refused in both views.
bool IsUntypedPasswordWrite(int row, std::string_view value);
inline constexpr const char* UntypedPasswordMessage =
    "The configuration password (field 09) is shown masked and is never written back from the "
    "list. Type the new password in the edit box first. Nothing was sent.";

// Write All (buffer --> H/W). It is refused with a message while any value it would send was
// never read (fields 00-0A, sensor type, administrator mode, detection, the card slots up to
// maxCardAddress, at most 54): an unread value goes out as blanks or "FFFFFFFF" and would wipe
// that part of the handle.
CommandOutcome WriteAllRows(const HandleBuffer& image, int maxCardAddress);
bool ImageHoldsAllWriteAllValues(const HandleBuffer& image, int maxCardAddress);

// The slot box Text5(0): exactly two decimal digits naming a slot from 0 to 54.
std::optional<int> ParseSlotNumber(std::string_view text);

// Buttons 2 and 3; nothing is queued for a slot box or card box that does not fit.
CommandOutcome WriteCardSlotRows(std::string_view slotText, std::string_view card);
CommandOutcome ReadCardSlotRows(std::string_view slotText);

// Button 7: the hexadecimal card number as decimal text for Label8, and its last 8 characters
// for Text1(3).
struct CardConversion {
    std::string decimal;
    std::string lastEight;
};
CardConversion ConvertCardNumber(std::string_view hexCard);

// Button 9, the handle's own factory reset.
FrameRows FactoryResetRows();

} // namespace lokmar
