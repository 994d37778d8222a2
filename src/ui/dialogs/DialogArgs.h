#pragma once

#include <QString>

#include <array>

namespace lokmar {

// What the confirmation dialogs read and answer, shared with the front-ends that show them.
struct DialogArgsRecord {
    QString DialogTitle;
    QString DialogMessage;   // CR LF starts a new line
    QString DialogAnswer;    // "YES", "NO" or "CLOSE"; empty when the dialog was closed otherwise
    int DialogOwnerLeft = 0; // twips
    int DialogOwnerTop = 0;
    int DialogOwnerWidth = 0;
    int DialogOwnerHeight = 0;
    std::array<QString, 4> DialogOption; // (2) "P": place by the owner rules
};

DialogArgsRecord& DialogArgs();

} // namespace lokmar
