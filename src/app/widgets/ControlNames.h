#pragma once

#include <QString>
#include <QTimer>

namespace lokmar {

// Object name of an element of a control array, as the forms name them: "txtCardNoAssignment(3)".
inline QString IndexedName(const char* base, int index) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(base)).arg(index);
}

// Forms are laid out in twips; Qt wants pixels.
inline int TwipsToPixels(int twips, int twipsPerPixel) {
    return twipsPerPixel > 0 ? twips / twipsPerPixel : twips / 15;
}

// A form's timer, named as the form names it, with its interval; off until started.
inline QTimer* MakeTimer(QObject* parent, const char* name, int intervalMs) {
    auto* timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(intervalMs);
    return timer;
}

} // namespace lokmar
