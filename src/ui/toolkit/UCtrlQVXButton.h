#pragma once

#include "ui/toolkit/PropertyBag.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <array>

class QLabel;
class QMouseEvent;

namespace lokmar {

// The program's push button: a face picture from the style's image files, sized to that picture,
// with the caption laid over it. Hosts use its properties and its events; a host acts on
// KeyPress with KeyAscii 13 and on MouseUp with Button 1 (a few act on Click). In a button array
// the host captures the index in the connection. Mouse coordinates are twips within the part
// (face or caption) that took the action.
class UCtrlQVXButton : public QWidget {
    Q_OBJECT
public:
    explicit UCtrlQVXButton(QWidget* parent = nullptr);

    // Mouse button (1 left, 2 right, 4 middle) of the last press or release.
    short MSButtonIndex() const { return msButtonIndex_; }

    bool Visible() const { return !isHidden(); }
    void SetVisible(bool visible) { setVisible(visible); }

    short ButtonStyleSet() const { return buttonStyleSet_; }
    void SetButtonStyleSet(short style); // outside 0..9: ignored

    void RefreshButtonNow();
    void RefreshButton(short style, const QString& caption, bool enabled);

    QString ToolTipText() const { return toolTipText_; }
    void SetToolTipText(const QString& text);

    QColor ForeColor() const { return foreColor_; }
    void SetForeColor(const QColor& color);
    QColor CaptionForeColor() const { return foreColor_; }
    void SetCaptionForeColor(const QColor& color);

    // The button's own enabled state: a disabled container greys it for the time being but
    // does not switch it off.
    bool Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }
    void SetEnabled(bool enabled);
    bool EnabledButton() const { return Enabled(); }
    void SetEnabledButton(bool enabled) { SetEnabled(enabled); }

    QFont Font() const;
    void SetFont(const QFont& font);

    short CaptionTextAliagn() const { return captionTextAliagn_; }
    void SetCaptionTextAliagn(short alignment); // 0 left, 1 right, 2 centred

    QString ButtonCaption() const;
    void SetButtonCaption(const QString& caption);
    QString Caption() const { return ButtonCaption(); }
    void SetCaption(const QString& caption) { SetButtonCaption(caption); }

    // Design persistence.
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    // What the face shows now: the face state (0, 1, 2, 4) and the file it was loaded from.
    int FaceState() const { return faceState_; }
    QString FacePath() const;

signals:
    void Click();
    void KeyPress(short& KeyAscii);
    void MouseDown(short& Button, short& Shift, float& X, float& Y);
    void MouseMove(short& Button, short& Shift, float& X, float& Y);
    void MouseUp(short& Button, short& Shift, float& X, float& Y);
    // A saved property changed (its key).
    void PropertyChanged(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildButtonFaceTable();
    void ApplyButtonStyle(short style);
    void DoClick();
    void DoKeyPress(short keyAscii);
    void DoMouseDown(short button, short shift, float x, float y);
    void DoMouseMove(short button, short shift, float x, float y);
    void DoMouseUp(short button, short shift, float x, float y);

    void showFace(int faceState);
    void layoutParts();
    void applyCaptionLook();
    bool forwardMouse(QWidget* part, QMouseEvent* event);

    QLabel* picQVXButton_;
    QLabel* labQVXCaption_;

    int faceState_ = 0;
    short msButtonIndex_ = 0;
    std::array<QString, 5> currentFaces_; // by face state 0, 1, 2, 4
    bool enabledFlag_ = true;
    QString faceFolder_;
    QString cursorFile_;
    std::array<std::array<QString, 5>, 10> faceTable_;
    short buttonStyleSet_ = 0;
    QString captionText_;
    QString toolTipText_;
    QColor foreColor_;
    short captionTextAliagn_ = 2;
    bool handFromFile_ = false;
    QPixmap controlPicture_; // style 7: the control itself shows the face
    QPoint pressOrigin_;
    QWidget* pressedPart_ = nullptr;
};

} // namespace lokmar
