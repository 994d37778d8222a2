#pragma once

#include "app/widgets/ControlNames.h"
#include "app/widgets/PanelText.h"
#include "core/AppSettings.h"

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <string>

// The building blocks the files of FormDBControl share; for them alone.
namespace lokmar::bufferview {

// The window is wider and taller than its design: on this platform the window's size is its
// inside, and the captions of the design's faces are wider here. The column of database
// commands is widened so its longest caption fits; everything to its right moves with it.
inline constexpr int kCommandColumnWidth = 3015;
inline constexpr int kRightColumnsShift = 600;

inline QString Q(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

// A character outside Latin-1 becomes kUnrepresentable, so a box holding one can be refused.
inline std::string S(const QString& text) {
    return Bytes(text);
}

// Positions of the design are in twips.
inline void Place(QWidget* widget, int left, int top, int width, int height) {
    const AppSettings& settings = appSettings();
    widget->setGeometry(TwipsToPixels(left, settings.Screen_TwipsPerPixelX),
                        TwipsToPixels(top, settings.Screen_TwipsPerPixelY),
                        TwipsToPixels(width, settings.Screen_TwipsPerPixelX),
                        TwipsToPixels(height, settings.Screen_TwipsPerPixelY));
}

template <class W>
W* Make(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    auto* widget = new W(parent);
    widget->setObjectName(name);
    Place(widget, left, top, width, height);
    return widget;
}

inline QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, int left,
                         int top, int width, int height) {
    auto* label = Make<QLabel>(parent, name, left, top, width, height);
    label->setText(caption);
    return label;
}

inline QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption,
                               int left, int top, int width, int height = 375) {
    auto* button = Make<QPushButton>(parent, name, left, top, width, height);
    button->setText(caption);
    return button;
}

} // namespace lokmar::bufferview
