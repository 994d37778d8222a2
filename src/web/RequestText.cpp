#include "web/RequestText.h"

namespace lokmar {

std::vector<std::string> SplitRequest(const std::string& request) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t comma = request.find(','); comma != std::string::npos;
         comma = request.find(',', from)) {
        fields.push_back(request.substr(from, comma - from));
        from = comma + 1;
    }
    fields.push_back(request.substr(from));
    return fields;
}

bool IsSafeNameText(const std::string& text) {
    return text.find_first_of(std::string("/\\\r\n\0", 5)) == std::string::npos &&
           text.find("..") == std::string::npos;
}

} // namespace lokmar
