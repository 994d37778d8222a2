/*
 * Turns a picture such as "YYYY-MM-DD" into text by replacing codes in place. FormatDateText
 * upper-cases the picture, then walks the table from Rules in order, and each rule works on the
 * text the earlier ones left. Both the order of the rules and the order of codes inside a rule
 * therefore shape the result. The name lookups at the end serve the table and outside callers
 * alike.
 */
#include "core/DateFormat.h"

#include <array>
#include <functional>
#include <vector>

namespace lokmar {
namespace {

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};

// The last `digits` digits of a non-negative value, zero-padded.
std::string LastDigits(int value, int digits) {
    // Padding and cutting work together: 7 with two digits becomes "07", 2026 with three digits
    // becomes "026".
    std::string text = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(text.size()) < digits) {
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    }
    return text.substr(text.size() - static_cast<std::size_t>(digits));
}

struct Code {
    std::string_view letters;
    std::function<std::string(const LocalDateTime&)> text;
};

// Codes of one rule, longest first.
using Rule = std::vector<Code>;

// LocalDateTime counts Sunday as 0, while the W code and the weekday names count it as 1.
int WeekdayNumber(const LocalDateTime& when) {
    return when.dayOfWeek + 1;
}

// W comes before the weekday names, or the capital in "Wednesday" would be replaced by a number.
// The names can stand before DD and D because none of them holds a capital D and the search is
// case-sensitive.
const std::vector<Rule>& Rules() {
    static const std::vector<Rule> rules = {
        {{"YYYY", [](auto& t) { return LastDigits(t.year, 4); }},
         {"YYY", [](auto& t) { return LastDigits(t.year, 3); }},
         {"YY", [](auto& t) { return LastDigits(t.year, 2); }},
         {"Y", [](auto& t) { return LastDigits(t.year, 1); }}},
        {{"HH", [](auto& t) { return LastDigits(t.hour, 2); }},
         {"H", [](auto& t) { return LastDigits(t.hour, 1); }}},
        {{"NN", [](auto& t) { return LastDigits(t.minute, 2); }},
         {"N", [](auto& t) { return LastDigits(t.minute, 1); }}},
        {{"SS", [](auto& t) { return LastDigits(t.second, 2); }},
         {"S", [](auto& t) { return LastDigits(t.second, 1); }}},
        {{"W", [](auto& t) { return std::to_string(WeekdayNumber(t)); }}},
        {{"MMM", [](auto& t) { return MonthShortName(t.month); }},
         {"MM", [](auto& t) { return LastDigits(t.month, 2); }},
         {"M", [](auto& t) { return LastDigits(t.month, 1); }}},
        {{"DDDD", [](auto& t) { return WeekdayLongName(WeekdayNumber(t)); }},
         {"DDD", [](auto& t) { return WeekdayShortName(WeekdayNumber(t)); }}},
        {{"DD", [](auto& t) { return LastDigits(t.day, 2); }},
         {"D", [](auto& t) { return LastDigits(t.day, 1); }}},
    };
    return rules;
}

// The search resumes behind the inserted text, so a replacement holding the code itself cannot
// cause an endless loop.
void ReplaceAll(std::string& text, std::string_view code, const std::string& replacement) {
    for (auto at = text.find(code); at != std::string::npos;
         at = text.find(code, at + replacement.size())) {
        text.replace(at, code.size(), replacement);
    }
}

} // namespace

std::string FormatDateText(const LocalDateTime& when, std::string_view picture) {
    std::string text(picture);
    for (char& c : text) {
        // Literal letters in the picture are raised too, and so can be taken for codes.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    for (const Rule& rule : Rules()) {
        for (const Code& code : rule) {
            if (text.find(code.letters) != std::string::npos) {
                ReplaceAll(text, code.letters, code.text(when));
                // One code per rule: for 2026, "YYYY YY" gives "2026 YY", as the shorter code is
                // no longer tried.
                break;
            }
        }
    }
    return text;
}

std::string MonthShortName(int month) {
    return month >= 1 && month <= 12 ? kMonths[static_cast<std::size_t>(month - 1)] : "";
}

std::string WeekdayShortName(int weekday) {
    // An invalid number gives an empty name, and substr from position 0 of an empty string is
    // valid and stays empty.
    return WeekdayLongName(weekday).substr(0, 3);
}

std::string WeekdayLongName(int weekday) {
    return weekday >= 1 && weekday <= 7 ? kWeekdays[static_cast<std::size_t>(weekday - 1)] : "";
}

} // namespace lokmar
