#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

#include <string>

class QObject;
class QWidget;

namespace lokmar {

enum class ForeColor;

// Reaches a window's controls and timers by object name ("labUtility(16)", "Timer3"), the way
// the link engine addresses the main window. Names are looked up once and remembered.
class WidgetControls {
public:
    explicit WidgetControls(QWidget& root) : root_(root) {}

    void setText(const std::string& control, const std::string& text);
    std::string text(const std::string& control) const;
    void setForeColor(const std::string& control, ForeColor color);
    void setVisible(const std::string& control, bool visible);
    void setEnabled(const std::string& control, bool enabled);
    bool isEnabled(const std::string& control) const;
    void setValue(const std::string& control, int value);
    int value(const std::string& control) const;

    QObject* find(const std::string& control) const;

private:
    QWidget& root_;
    mutable QHash<QString, QPointer<QObject>> cache_;
};

} // namespace lokmar
