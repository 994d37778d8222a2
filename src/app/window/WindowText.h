#pragma once

#include <QString>

#include <string>

namespace lokmar {

// The program's texts (identity, messages) on the window's controls.
inline QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace lokmar
