/*
 * Cuts text purely by position, without consulting the file system.
 */
#include "platform/PathSplit.h"

namespace lokmar {

std::string SplitAtLast(std::string_view text, std::string_view delimiter, int part) {
    // rfind would find an empty delimiter at the end of the text; here it counts as absent.
    const auto hit = delimiter.empty() ? std::string_view::npos : text.rfind(delimiter);
    // For "a/b/c" and "/", hit is 3 and cut 4, giving "a/b/" and "c".
    const std::size_t cut = hit == std::string_view::npos ? 0 : hit + delimiter.size();
    switch (part) {
    case 0:
        return std::string(text.substr(0, cut));
    case 1:
        return std::string(text.substr(cut));
    default:
        return {};
    }
}

std::string DropLastChar(std::string_view text) {
    return std::string(text.substr(0, text.empty() ? 0 : text.size() - 1));
}

} // namespace lokmar
