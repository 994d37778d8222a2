#pragma once

#include <QString>

#include <initializer_list>
#include <string>
#include <utility>

namespace lokmar {

// Program text is bytes (Latin-1): it crosses the window boundary unchanged both ways, so a box's
// text compares byte for byte with what the handle holds.
inline QString Latin1(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
inline std::string Bytes(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Message `number` of the message table with each token replaced (every occurrence, exact case).
QString PanelMessage(int number,
                     std::initializer_list<std::pair<const char*, std::string>> tokens = {});

} // namespace lokmar
