/*
 * Reads and changes the controls below one root widget through their object names, so a caller
 * needs no widget types. Each accessor passes the name to find, then tries casts until one fits
 * the object and uses that class's own property. A name that matches nothing, or an object of an
 * unsuitable type, makes a setter do nothing and a getter return an empty string, false or 0. The
 * lookups share one cache, which the const getters fill too.
 */
#include "app/widgets/WidgetControls.h"

#include "app/widgets/PanelText.h"
#include "app/widgets/PictureButtonFactory.h"
#include "link/engine/MainWindowControls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace lokmar {

namespace {

// Labels break lines at LF; the message table carries CR LF.
QString ShownText(const std::string& text) {
    // "a\r\nb" is shown as "a\nb"; a lone CR or LF stays as it is. Reading such a label back
    // therefore gives LF where CR LF was written.
    return Latin1(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

} // namespace

// The search covers nested children but not the root itself. The result is borrowed: Qt's parent
// still owns the object.
QObject* WidgetControls::find(const std::string& control) const {
    const QString name = QString::fromStdString(control);
    auto it = cache_.find(name);
    // An entry reads null when its object has been destroyed or was not found last time. Both
    // cases search again, so a control created after a failed lookup is still found.
    if (it != cache_.end() && it.value())
        return it.value();
    QObject* found = root_.findChild<QObject*>(name);
    cache_.insert(name, found);
    return found;
}

void WidgetControls::setText(const std::string& control, const std::string& text) {
    QObject* target = find(control);
    if (auto* label = qobject_cast<QLabel*>(target))
        label->setText(ShownText(text));
    else if (auto* box = qobject_cast<QLineEdit*>(target))
        box->setText(Latin1(text));
    else if (auto* frame = qobject_cast<QGroupBox*>(target))
        frame->setTitle(Latin1(text));
    else if (auto* check = qobject_cast<QCheckBox*>(target))
        check->setText(Latin1(text));
    else if (auto* combo = qobject_cast<QComboBox*>(target))
        combo->setEditText(Latin1(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(target))
        button->setText(Latin1(text));
    else if (auto* widget = qobject_cast<QWidget*>(target))
        SetButtonCaption(widget, Latin1(text));
}

std::string WidgetControls::text(const std::string& control) const {
    QObject* target = find(control);
    QString text;
    if (auto* label = qobject_cast<QLabel*>(target))
        text = label->text();
    else if (auto* box = qobject_cast<QLineEdit*>(target))
        text = box->text();
    else if (auto* frame = qobject_cast<QGroupBox*>(target))
        text = frame->title();
    else if (auto* check = qobject_cast<QCheckBox*>(target))
        text = check->text();
    else if (auto* combo = qobject_cast<QComboBox*>(target))
        text = combo->currentText();
    else if (auto* button = qobject_cast<QAbstractButton*>(target))
        text = button->text();
    else if (auto* widget = qobject_cast<QWidget*>(target))
        text = ButtonCaption(widget);
    // An unknown name leaves the string empty, so the caller can't tell it from a control without
    // text.
    return Bytes(text);
}

void WidgetControls::setForeColor(const std::string& control, ForeColor color) {
    auto* widget = qobject_cast<QWidget*>(find(control));
    if (!widget)
        return;
    // Starting from the widget's current palette keeps its other colours, such as the background.
    QPalette palette = widget->palette();
    const QColor shown = color == ForeColor::Red ? QColor(255, 0, 0) : QColor(0, 0, 0);
    // Labels draw with WindowText and edit boxes with Text, so both roles are set.
    palette.setColor(QPalette::WindowText, shown);
    palette.setColor(QPalette::Text, shown);
    widget->setPalette(palette);
}

void WidgetControls::setVisible(const std::string& control, bool visible) {
    if (auto* widget = qobject_cast<QWidget*>(find(control)))
        widget->setVisible(visible);
}

void WidgetControls::setEnabled(const std::string& control, bool enabled) {
    QObject* target = find(control);
    // A QTimer is not a QWidget; for it, enabled means running.
    if (auto* timer = qobject_cast<QTimer*>(target)) {
        // Switching on a running timer leaves its current period alone.
        if (enabled && !timer->isActive())
            timer->start();
        else if (!enabled)
            timer->stop();
    } else if (auto* widget = qobject_cast<QWidget*>(target)) {
        widget->setEnabled(enabled);
    }
}

bool WidgetControls::isEnabled(const std::string& control) const {
    QObject* target = find(control);
    if (auto* timer = qobject_cast<QTimer*>(target))
        return timer->isActive();
    if (auto* widget = qobject_cast<QWidget*>(target))
        return widget->isEnabled();
    return false;
}

void WidgetControls::setValue(const std::string& control, int value) {
    // Only 1 checks the box; 0, 2 or -1 all clear it.
    if (auto* check = qobject_cast<QCheckBox*>(find(control)))
        check->setCheckState(value == 1 ? Qt::Checked : Qt::Unchecked);
}

int WidgetControls::value(const std::string& control) const {
    // A partially checked box reads as 0.
    if (auto* check = qobject_cast<QCheckBox*>(find(control)))
        return check->checkState() == Qt::Checked ? 1 : 0;
    return 0;
}

} // namespace lokmar
