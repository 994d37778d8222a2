#pragma once

#include "ui/toolkit/PropertyBag.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>

class QLabel;
class QMouseEvent;

namespace lokmar {

// The program's own window title bar: the title, drag-to-move of the host window (when the
// setting FormTitleMovable is 1) and a close image at the right end whose mouse actions it
// reports. What the close image does is the host's decision; the bar closes nothing itself.
class UCTitleBar : public QWidget {
    Q_OBJECT
public:
    explicit UCTitleBar(QWidget* parent = nullptr);

    QString FontName() const;
    void SetFontName(const QString& name);
    bool FontBold() const;
    void SetFontBold(bool bold);
    short FontSize() const;
    void SetFontSize(short points);
    QString Caption() const;
    void SetCaption(const QString& caption);
    QFont Font() const;
    void SetFont(const QFont& font);
    QColor ForeColor() const { return foreColor_; }
    void SetForeColor(const QColor& color);
    bool EnableX() const;
    void SetEnableX(bool enabled);
    bool Enabled() const;
    void SetEnabled(bool enabled);

    // The window the bar drags and follows in width; by default the window it sits in.
    QWidget* ParentForm() const { return parentForm_; }
    void SetParentForm(QWidget* form);
    // Border style of the host (3 = fixed dialog): such a host's bar is 90 twips narrower than
    // the host's outer width.
    void SetHostBorderStyle(int borderStyle) { hostBorderStyle_ = borderStyle; }

    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    // The file the close image shows, empty while it shows its built-in picture.
    QString CloseImagePath() const { return closeImageShown_; }

signals:
    void Click();
    void MouseDown(short& Button, short& Shift, float& X, float& Y);
    void MouseMove(short& Button, short& Shift, float& X, float& Y);
    void MouseUp(short& Button, short& Shift, float& X, float& Y);
    void PropertyChanged(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void DoDownForm(QPointF twips);
    void DoMoveForm(QMouseEvent* event, QPointF twips);
    void RefreshTitle();
    void SetupButtonStyle();
    void DoImage2Enable();
    bool closeImageMouse(QMouseEvent* event);
    void showCloseImage(int index);
    void applyTitleLook();
    int widthForHost(const QWidget& host) const;

    QLabel* labFormTitle_;
    QLabel* Image2_;
    QPointF dragOrigin_;
    int barWidth_ = 0;
    QString imageFolder_;
    std::array<QString, 5> closeImages_; // by index 0 normal, 1 disabled, 4 pressed
    QString closeImageShown_;
    QString captionText_;
    QColor foreColor_;
    QPointer<QWidget> parentForm_;
    int hostBorderStyle_ = 0;
    bool closePressed_ = false;
};

} // namespace lokmar
