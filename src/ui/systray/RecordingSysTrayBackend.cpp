/*
 * Appends one line of text for each call that acts on the tray, the name first and the arguments
 * split by bars, to the list that calls() shares with tests.
 */
#include "ui/systray/SysTrayBackend.h"

#include <QMenu>

namespace lokmar {

void RecordingSysTrayBackend::Add(const QIcon& /*icon*/, const QString& tip) {
    *calls_ << QStringLiteral("Add|") + tip;
}

// The picture appears as its cache key, which copies of one icon share.
void RecordingSysTrayBackend::SetIcon(const QIcon& icon) {
    *calls_ << QStringLiteral("SetIcon|%1").arg(icon.cacheKey());
}

void RecordingSysTrayBackend::SetTip(const QString& tip) {
    *calls_ << QStringLiteral("SetTip|") + tip;
}

void RecordingSysTrayBackend::ShowBalloon(const QString& title, const QString& text, int infoFlags,
                                          int timeoutMs) {
    *calls_
        << QStringLiteral("ShowBalloon|%1|%2|%3|%4").arg(title, text).arg(infoFlags).arg(timeoutMs);
}

void RecordingSysTrayBackend::Delete() {
    *calls_ << QStringLiteral("Delete");
}

// The menu is only remembered for poppedMenu(), not shown.
void RecordingSysTrayBackend::PopupMenu(QMenu& menu) {
    popped_ = &menu;
    *calls_ << QStringLiteral("PopupMenu");
}

} // namespace lokmar
