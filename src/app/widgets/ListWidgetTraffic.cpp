/*
 * Adapts a QListWidget to the TrafficList interface with row 0 as the newest line; on an empty
 * list top() gives an empty string.
 */
#include "app/widgets/ListWidgetTraffic.h"

#include <QListWidget>

namespace lokmar {

void ListWidgetTraffic::insertTop(const std::string& line) {
    list_.insertItem(0, QString::fromStdString(line));
}

std::string ListWidgetTraffic::top() const {
    return list_.count() > 0 ? list_.item(0)->text().toStdString() : std::string();
}

int ListWidgetTraffic::count() const {
    return list_.count();
}

void ListWidgetTraffic::removeBottom() {
    // takeItem passes ownership to the caller, so the item must be deleted here or it would leak.
    if (list_.count() > 0)
        delete list_.takeItem(list_.count() - 1);
}

} // namespace lokmar
