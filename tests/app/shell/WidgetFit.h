#pragma once

// What a user sees of a window's layout, checked control by control: a caption wider or taller
// than its control is cut off, a control outside its parent is cut off by the parent's border,
// and a disabled button's caption must still stand out from its background. Any window can be
// walked: the checks look at the kinds of control, never at a form's names.
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace lokmar::test {

// Controls of the program carry their design names; Qt's own parts ("qt_...") and unnamed
// helpers are not controls.
inline bool IsControl(const QWidget& widget) {
    const QString name = widget.objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

inline QString PathOf(const QWidget& widget, const QWidget& window) {
    QString path = widget.objectName();
    for (const QWidget* up = widget.parentWidget(); up && up != &window; up = up->parentWidget())
        if (IsControl(*up))
            path = up->objectName() + QLatin1Char('/') + path;
    return window.objectName() + QLatin1Char('/') + path;
}

// The caption as drawn: "&&" is an ampersand, a single "&" marks the access key.
inline QString ShownCaption(QString caption) {
    caption.replace(QLatin1String("&&"), QString(QChar(1)));
    caption.remove(QLatin1Char('&'));
    caption.replace(QChar(1), QLatin1Char('&'));
    return caption;
}

inline QString Size(int width, int height) {
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

// Why the caption does not fit, or the empty text.
inline QString CaptionFault(const QWidget& widget) {
    const QFontMetrics metrics = widget.fontMetrics();
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return {};
        const QSize needed = label->wordWrap()
                                 ? QSize(label->width(), label->heightForWidth(label->width()))
                                 : label->sizeHint();
        if (needed.width() > label->width() || needed.height() > label->height())
            return QStringLiteral("\"%1\" needs %2, has %3")
                .arg(label->text(), Size(needed.width(), needed.height()),
                     Size(label->width(), label->height()));
        return {};
    }
    if (qobject_cast<const QCheckBox*>(&widget) || qobject_cast<const QRadioButton*>(&widget)) {
        const auto& button = static_cast<const QAbstractButton&>(widget);
        const QSize needed = button.sizeHint();
        if (!button.text().isEmpty() &&
            (needed.width() > button.width() || metrics.height() > button.height()))
            return QStringLiteral("\"%1\" needs %2, has %3")
                .arg(button.text(), Size(needed.width(), needed.height()),
                     Size(button.width(), button.height()));
        return {};
    }
    if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
        if (button->text().isEmpty())
            return {};
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        const int width = metrics.horizontalAdvance(ShownCaption(button->text())) + 2 * margin;
        if (width > button->width() || metrics.height() > button->height())
            return QStringLiteral("\"%1\" needs %2, has %3")
                .arg(button->text(), Size(width, metrics.height()),
                     Size(button->width(), button->height()));
        return {};
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(&widget)) {
        if (box->title().isEmpty())
            return {};
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.textAlignment = box->alignment();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        option.features = box->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
        const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, box);
        if (title.right() >= box->width())
            return QStringLiteral("title \"%1\" ends at %2, box is %3 wide")
                .arg(box->title())
                .arg(title.right() + 1)
                .arg(box->width());
        return {};
    }
    return {};
}

// Relative luminance and contrast ratio of two colours, as accessibility guidelines define them.
inline double Luminance(QRgb rgb) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

inline double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Below this ratio between the caption's strongest pixel and the button's face the caption is
// hard to read.
inline constexpr double kReadableContrast = 3.0;

// The contrast of a button's caption against its face, taken from the drawn button: the most
// common colour inside the border is the face, the pixel that differs most is the caption.
inline double CaptionContrast(QWidget& button) {
    const QImage image = button.grab().toImage();
    const QRect inner = image.rect().adjusted(4, 4, -4, -4);
    std::map<QRgb, int> counts;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            ++counts[image.pixel(x, y)];
    if (counts.empty())
        return 0;
    const QRgb face =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    double best = 1;
    for (const auto& [color, count] : counts)
        best = std::max(best, Contrast(face, color));
    return best;
}

// Every fault of the window's shown controls, one line each, with the control's path.
inline std::vector<std::string> LayoutFaults(QWidget& window) {
    std::vector<std::string> faults;
    const auto add = [&](const QWidget& widget, const QString& what) {
        faults.push_back((PathOf(widget, window) + QLatin1String(": ") + what).toStdString());
    };
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!IsControl(*widget) || !widget->isVisibleTo(&window) || widget->isWindow())
            continue;
        if (const QString fault = CaptionFault(*widget); !fault.isEmpty())
            add(*widget, fault);
        const QWidget* parent = widget->parentWidget();
        if (parent && !QRect(QPoint(), parent->size()).contains(widget->geometry()))
            add(*widget, QStringLiteral("lies at %1,%2 %3, outside its parent's %4")
                             .arg(widget->x())
                             .arg(widget->y())
                             .arg(Size(widget->width(), widget->height()),
                                  Size(parent->width(), parent->height())));
        auto* button = qobject_cast<QPushButton*>(widget);
        if (button && !button->isEnabled() && !button->text().isEmpty()) {
            if (const double contrast = CaptionContrast(*button); contrast < kReadableContrast)
                add(*widget, QStringLiteral("disabled caption \"%1\" has a contrast of %2 only")
                                 .arg(button->text())
                                 .arg(contrast, 0, 'f', 2));
        }
    }
    return faults;
}

} // namespace lokmar::test
