#pragma once

#include <string>
#include <vector>

namespace lokmar {

// A request text split at every ",", empty fields kept ("a,,b," gives four fields).
std::vector<std::string> SplitRequest(const std::string& request);

// A card of a request: eight upper-case hexadecimal digits.
bool IsRequestCard(const std::string& text);

// Whether a setHandle request, split, may become a job; every field is looked at before any is
// used: 13 to 63 fields (no more user cards than user slots), zone, rack, position and new
// password of at most 16 printable characters without a byte-text token, the door-sensor code
// "00", "01" or empty, and every card empty or a card.
bool IsValidSetHandleRequest(const std::vector<std::string>& fields);
// Why a setHandle request may not become a job, for the error log: the first field at fault, by
// its name, and what is wrong with it (for example: the door sensor code "05" is neither "00" nor
// "01"); empty when it may. The new configuration password is named, never shown.
std::string SetHandleRequestFault(const std::vector<std::string>& fields);

// The error log's line for a setHandle request answered fail, and why: the web application only
// sees the fail. The id is shown as text, so no byte of it can shape the log.
std::string SetHandleFailLogLine(const std::string& transactionId, const std::string& reason);

// Whether a transaction_id may name a request row the program serves: no ",", no control
// character (0x00-0x1F, 0x7F). An id is the row's key and nothing else; such bytes in it can only
// be an attempt to make it pass for something else.
bool IsSafeTransactionId(const std::string& id);

// Whether text from a request may become a file name or an INI value: no "/", "\", "..",
// CR, LF or NUL.
bool IsSafeNameText(const std::string& text);

} // namespace lokmar
