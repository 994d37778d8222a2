#pragma once

#include "link/engine/MainWindowControls.h"

class QListWidget;

namespace lokmar {

// The traffic list List1 of the debug frame as the link timer writes it: newest line on top.
class ListWidgetTraffic final : public TrafficList {
public:
    explicit ListWidgetTraffic(QListWidget& list) : list_(list) {}
    void insertTop(const std::string& line) override;
    std::string top() const override;
    int count() const override;
    void removeBottom() override;

private:
    QListWidget& list_;
};

} // namespace lokmar
