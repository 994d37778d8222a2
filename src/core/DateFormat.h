#pragma once

// Date pictures with fixed English names, independent of the machine's locale: the debug logs,
// the traffic list and the handle clock command all depend on the exact text.

#include "core/Clock.h"

#include <string>
#include <string_view>

namespace lokmar {

// Formats when by picture (upper-cased first). Codes, each rule taking only the longest code it
// finds and replacing every occurrence of it, in this order: year YYYY/YYY/YY/Y, hour HH/H,
// minute NN/N, second SS/S, weekday number W (Sunday 1), month MMM (name)/MM/M, weekday name
// DDDD/DDD, day DD/D. A single-letter code gives the last digit. Letters put in by one rule are
// seen by the later ones ("MMM D" on 5 December gives "5ec 5").
std::string FormatDateText(const LocalDateTime& when, std::string_view picture);

// "Jan".."Dec" for 1-12; "" otherwise.
std::string MonthShortName(int month);
// "Sun".."Sat" for 1-7 (Sunday = 1); "" otherwise.
std::string WeekdayShortName(int weekday);
// "Sunday".."Saturday" for 1-7; "" otherwise.
std::string WeekdayLongName(int weekday);

} // namespace lokmar
