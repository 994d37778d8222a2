/*
 * Turns the handle image into the texts of the buffer view without touching a window.
 * FieldValueRows first fills what both views share, then either adds the raw characters and
 * returns, or replaces and adds rows with decoded words. A row left without a value tells the
 * caller to keep what is listed. The card rows carry a slot prefix that SplitCardRow takes off
 * again.
 */
#include "link/fieldengine/BufferViewRows.h"

#include "core/Ini.h"
#include "link/engine/Text.h"
#include "link/fieldengine/FieldText.h"

#include <algorithm>
#include <cstdio>

namespace lokmar {
namespace {

constexpr int LastListedSlot = 55;
const std::string Separator(25, '-');

std::string SlotPrefix(int slot) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d) ", slot);
    return text;
}

// Needs at least three characters, which the callers check first. The character "7" (code 55)
// gives 7; a letter is not refused here, so "A" (65) gives 17.
int ModelNumberOfCharacter(const std::string& field01) {
    return static_cast<unsigned char>(field01[2]) - 48;
}

std::string MotorParameterText(const HandleBuffer& image, const ModelTable& models) {
    const std::string& field01 = image.HandleField[1];
    if (linktext::trimBlanks(field01).size() < 3) {
        return "-";
    }
    const int model = ModelNumberOfCharacter(field01);
    // The number must lie inside the table before it is used as an index; a character below "0",
    // such as a blank (32), gives -16.
    if (model < 0 || model >= ModelTable::Count) {
        return "-";
    }
    return image.SensorDetection == "01" ? models.ModelParameter2[model]
                                         : models.ModelParameter1[model];
}

std::string RawAdminMode(const HandleBuffer& image) {
    std::string text = image.AdminMode;
    for (int slot = 50; slot <= kLastAddressableSlot; ++slot) {
        text += "," + image.CardSlot[slot];
    }
    return text;
}

} // namespace

ValueRows LabelRows(bool rawView) {
    ValueRows labels{
        "00) Handle ID",       "01) Antena type",     "02) Model name",     "03) Serial No.",
        "04) Handle Name",     "05) Location",        "06) Zone",           "07) Rack",
        "08) LastUpdate",      "09) Password",        "0A) reserved",       Separator,
        "12) Sensor_type",     "13) Last card",       "14) Admin_option",   "15) Admin. mode",
        "16) Sensor detecion", "17) Motor Parameter", "18) Reset password", "19) Model index"};
    if (rawView) {
        labels[1] = "01) Antena/Admin./model";
    }
    return labels;
}

ValueRows EmptyValueRows() {
    ValueRows rows;
    rows[11] = Separator;
    return rows;
}

std::string MaskedPassword(const std::string& value) {
    return std::string(value.size(), '*');
}

ValueRowUpdates FieldValueRows(const HandleBuffer& image, bool rawView, const ModelTable& models) {
    ValueRowUpdates rows;
    const std::string& field01 = image.HandleField[1];
    const std::string f12 = linktext::charAt(field01, 2);
    for (int field = 0; field <= 10; ++field) {
        rows[field] =
            rawView ? image.HandleField[field] : linktext::trimBlanks(image.HandleField[field]);
    }
    // Masked before the two views part, so the raw view hides the password too. The loop above has
    // filled this row, so the dereference holds.
    rows[kPasswordRow] = MaskedPassword(*rows[kPasswordRow]);
    rows[17] = MotorParameterText(image, models);
    rows[18] = "-";
    if (rawView) {
        rows[12] = image.SensorMode;
        rows[13] = image.LastPresentedCard;
        rows[14] = f12;
        rows[15] = RawAdminMode(image);
        rows[16] = image.SensorDetection.empty() ? "00" : image.SensorDetection;
        rows[19] = linktext::charAt(field01, 3);
        return rows;
    }
    rows[1] = linktext::charAt(field01, 1) == "1" ? "Proximity" : "MiFARE";
    rows[12] = linktext::trimBlanks(image.SensorMode) == "01" ? "Normal Close" : "Normal Open";
    rows[13] = image.LastPresentedCard == "FFFFFFFF" ? "-" : image.LastPresentedCard;
    rows[14] = f12 == "1" ? "available" : "unavailable";
    // Needs both the option and the mode: with option "0" the row reads disabled even if AdminMode
    // starts with "01". An empty AdminMode gives an empty substr, not an exception.
    rows[15] = f12 == "1" && image.AdminMode.substr(0, 2) == "01" ? "enable" : "disabled";
    rows[16] = image.SensorDetection == "01" ? "disabled" : "enable";
    if (field01.size() >= 3) {
        rows[19] = std::to_string(ModelNumberOfCharacter(field01));
    }
    return rows;
}

std::vector<std::string> InitCardSlotRows(int maxCardAddress) {
    std::vector<std::string> rows;
    // With maxCardAddress 60 the list stops at slot 55, which makes 56 rows; a negative address
    // gives no rows.
    for (int slot = 0; slot <= std::min(maxCardAddress, LastListedSlot); ++slot) {
        rows.push_back(SlotPrefix(slot) + "-");
    }
    return rows;
}

std::vector<std::string> CardSlotRows(const HandleBuffer& image, bool rawView, int maxCardAddress) {
    std::vector<std::string> rows;
    for (int slot = 0; slot <= std::min(maxCardAddress, LastListedSlot); ++slot) {
        const std::string& card = image.CardSlot[slot];
        rows.push_back(SlotPrefix(slot) + (!rawView && card == "FFFFFFFF" ? "" : card));
    }
    return rows;
}

CardRowParts SplitCardRow(const std::string& row) {
    // "07) 12345678" gives "07" and "12345678".
    return {SplitTextAt(row, ") ", 0), SplitTextAt(row, ") ", 1)};
}

} // namespace lokmar
