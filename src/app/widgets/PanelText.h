#pragma once

#include <QString>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace lokmar {

// Program text is bytes (Latin-1): it crosses the window boundary unchanged both ways, so a box's
// text compares byte for byte with what the handle holds.
inline QString Latin1(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// What a character outside Latin-1 becomes: SUB, the control byte that stands for a character
// that cannot be represented. No character class admits it and no frame carries it, so a typed
// "€" is judged and refused as typed instead of passing as a harmless "?".
inline constexpr char kUnrepresentable = '\x1A';

inline std::string Bytes(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text)
        bytes.push_back(c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : kUnrepresentable);
    return bytes;
}

// A failure on the status line, by the error convention: "Error : " and the description, the
// code 9999 in brackets and the procedure's name.
QString ErrorStatusText(std::string_view procedure, std::string_view description);

// Message `number` of the message table with each token replaced (every occurrence, exact case).
QString PanelMessage(int number,
                     std::initializer_list<std::pair<const char*, std::string>> tokens = {});

} // namespace lokmar
