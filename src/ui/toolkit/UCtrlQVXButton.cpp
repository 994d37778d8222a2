/*
 * Builds a button from a picture label and a caption label, with one image file for each style and
 * state. BuildButtonFaceTable fills the path table; ApplyButtonStyle picks the row of the current
 * style and settles the enabled state, and showFace loads the picture and fits the control to it.
 * Mouse events on the labels come in through eventFilter and forwardMouse, keys through
 * keyPressEvent, and both end in the Do methods, which emit signals while enabledFlag_ is set. The
 * table must be built before the first refresh, because a refresh copies its paths from there.
 */
#include "ui/toolkit/UCtrlQVXButton.h"

#include <algorithm>

#include "ui/toolkit/FaceImages.h"
#include "ui/toolkit/ImageCatalog.h"
#include "ui/toolkit/Toolkit.h"

#include <QBitmap>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace lokmar {
namespace {

constexpr int CaptionTopTwips = 45;
const QString DefaultCaption = QStringLiteral("OK");
constexpr short DefaultAlignment = 2;

// The character code a key press stands for, or -1 for keys that type nothing.
short keyAscii(const QKeyEvent& event) {
    // Both Enter keys give 13 whatever their text. Otherwise a key counts when it types a single
    // character below 256: the letter a gives 97, an arrow key has no text and gives -1.
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
        return 13;
    }
    const QString text = event.text();
    if (text.size() == 1 && text.at(0).unicode() < 256) {
        return static_cast<short>(text.at(0).unicode());
    }
    return -1;
}

Qt::Alignment captionAlignment(short value) {
    switch (value) {
    case 0:
        return Qt::AlignLeft | Qt::AlignTop;
    case 1:
        return Qt::AlignRight | Qt::AlignTop;
    // 2 is the normal value for centred text, and an unknown number from a saved design is centred
    // as well.
    default:
        return Qt::AlignHCenter | Qt::AlignTop;
    }
}

// A part's own enabled state, whatever the state of the widgets around it.
bool ownEnabled(const QWidget& widget) {
    // Qt sets this attribute when the widget itself is switched off, whereas isEnabled() would
    // also be false below a disabled parent.
    return !widget.testAttribute(Qt::WA_ForceDisabled);
}

bool validStyle(int style) {
    // Style numbers index both FaceStyles and faceTable_, so they must pass this check before they
    // are used as an index.
    return style >= 0 && style < static_cast<int>(images::FaceStyles.size());
}

} // namespace

UCtrlQVXButton::UCtrlQVXButton(QWidget* parent)
    : QWidget(parent), picQVXButton_(new QLabel(this)), labQVXCaption_(new QLabel(this)),
      captionText_(DefaultCaption), foreColor_(SystemWindowText()) {
    picQVXButton_->setObjectName(QStringLiteral("picQVXButton"));
    labQVXCaption_->setObjectName(QStringLiteral("labQVXCaption"));
    labQVXCaption_->setTextFormat(Qt::PlainText);
    labQVXCaption_->setCursor(Qt::PointingHandCursor);
    for (QLabel* part : {picQVXButton_, labQVXCaption_}) {
        part->setMouseTracking(true);
        part->installEventFilter(this);
    }
    setFocusPolicy(Qt::StrongFocus);
    applyCaptionLook();
    BuildButtonFaceTable();
    RefreshButton(0, captionText_, true);
}

void UCtrlQVXButton::BuildButtonFaceTable() {
    faceFolder_ = ImagePath(
        QString::fromLatin1(images::ButtonFaceFolder.data(), images::ButtonFaceFolder.size()));
    cursorFile_ =
        ImagePath(QString::fromLatin1(images::HandCursor.data(), images::HandCursor.size()));
    const QDir folder(faceFolder_);
    for (std::size_t style = 0; style < images::FaceStyles.size(); ++style) {
        const auto& face = images::FaceStyles[style];
        const QString sub = QString::fromLatin1(face.folder.data(), face.folder.size());
        const QString base = QString::fromLatin1(face.baseName.data(), face.baseName.size());
        for (int state : images::FaceStates) {
            const auto suffix = images::faceSuffix(state);
            const QString name =
                face.singleImage
                    ? base
                    : base + QString::fromLatin1(suffix.data(), static_cast<int>(suffix.size()));
            faceTable_[style][static_cast<std::size_t>(state)] =
                folder.filePath(sub + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
    }
}

void UCtrlQVXButton::SetButtonStyleSet(short style) {
    // An unknown style is dropped without a signal, and the button keeps its present look.
    if (!validStyle(style)) {
        return;
    }
    buttonStyleSet_ = style;
    // Listeners run before the refresh: the style number is already new, the face still the old
    // one.
    emit PropertyChanged(QStringLiteral("ButtonStyleSet"));
    RefreshButton(style, captionText_, ownEnabled(*labQVXCaption_));
}

void UCtrlQVXButton::RefreshButtonNow() {
    ApplyButtonStyle(buttonStyleSet_);
}

void UCtrlQVXButton::RefreshButton(short style, const QString& caption, bool enabled) {
    // An invalid style keeps the current one, but the caption is still replaced.
    if (validStyle(style)) {
        buttonStyleSet_ = style;
    }
    labQVXCaption_->setText(caption);
    enabledFlag_ = enabled;
    ApplyButtonStyle(buttonStyleSet_);
}

void UCtrlQVXButton::ApplyButtonStyle(short style) {
    if (!validStyle(style)) {
        return;
    }
    currentFaces_ = faceTable_[static_cast<std::size_t>(style)];
    // The widget's own state has the last word here, over whatever flag a caller set before, so
    // that the event gate agrees with Enabled().
    enabledFlag_ = Enabled();
    // Only a disabled face returns to normal. An enabled button in another state, such as focused,
    // keeps that state when its style is applied again.
    if (enabledFlag_ && faceState_ == images::FaceDisabled) {
        faceState_ = images::FaceNormal;
        labQVXCaption_->setCursor(LoadHandCursor(cursorFile_));
        handFromFile_ = true;
        labQVXCaption_->setEnabled(true);
    } else if (!enabledFlag_) {
        faceState_ = images::FaceDisabled;
        labQVXCaption_->unsetCursor();
        labQVXCaption_->setEnabled(false);
    }
    // Has to run before the part below, which copies the picture just loaded into the label.
    showFace(faceState_);

    const bool drawnByControl =
        images::FaceStyles[static_cast<std::size_t>(style)].kind == images::FaceKind::Warning;
    // With a warning face both labels are hidden and paintEvent draws controlPicture_ instead; the
    // caption is not shown then.
    picQVXButton_->setVisible(!drawnByControl);
    labQVXCaption_->setVisible(!drawnByControl);
    if (drawnByControl) {
        // The warning face is shaped: the control's outline follows the drawn pixels.
        controlPicture_ = picQVXButton_->pixmap();
        QImage image = controlPicture_.toImage().convertToFormat(QImage::Format_ARGB32);
        QBitmap outline = QBitmap::fromImage(image.createAlphaMask());
        QBitmap white =
            QBitmap::fromImage(image.createMaskFromColor(qRgb(255, 255, 255), Qt::MaskOutColor));
        // The outline is what the alpha mask and the mask made from pure white have in common. If
        // nothing is left, the full rectangle is used, so the button does not end up with an empty
        // shape.
        QRegion shape = QRegion(outline).intersected(QRegion(white));
        setMask(shape.isEmpty() ? QRegion(rect()) : shape);
    } else {
        // A null picture tells paintEvent to draw nothing, and the mask must go too, or the
        // outline of an earlier warning face would clip the new one.
        controlPicture_ = QPixmap();
        clearMask();
    }
    update();
}

void UCtrlQVXButton::showFace(int faceState) {
    faceState_ = faceState;
    // The size comes from buttonStyleSet_ and the path from currentFaces_, so both must belong to
    // the same style; ApplyButtonStyle copies the row before it calls this.
    const auto& face = images::FaceStyles[static_cast<std::size_t>(buttonStyleSet_)];
    picQVXButton_->setPixmap(LoadPicture(currentFaces_[static_cast<std::size_t>(faceState)],
                                         QSize(face.nominal.width, face.nominal.height),
                                         faceState));
    layoutParts();
}

void UCtrlQVXButton::layoutParts() {
    const QSize size = picQVXButton_->pixmap().size();
    picQVXButton_->setGeometry(0, 0, size.width(), size.height());
    // At 15 twips a pixel the caption starts 45 / 15 = 3 pixels down, so a face 24 pixels high
    // leaves it 21. A face lower than the offset gives height 0, not a negative one.
    const int captionTop = static_cast<int>(TwipsToPixelsY(CaptionTopTwips));
    // The caption is drawn from its top; it ends where the face ends.
    labQVXCaption_->setGeometry(0, captionTop, size.width(),
                                std::max(0, size.height() - captionTop));
    // A host cannot stretch a button: the control is always the size of its face.
    setFixedSize(size);
}

void UCtrlQVXButton::applyCaptionLook() {
    QPalette palette = labQVXCaption_->palette();
    // Only the enabled groups get the colour; a disabled caption keeps the palette's disabled
    // colour.
    palette.setColor(QPalette::Active, QPalette::WindowText, foreColor_);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, foreColor_);
    labQVXCaption_->setPalette(palette);
    labQVXCaption_->setAlignment(captionAlignment(captionTextAliagn_));
}

QString UCtrlQVXButton::FacePath() const {
    return currentFaces_[static_cast<std::size_t>(faceState_)];
}

void UCtrlQVXButton::SetToolTipText(const QString& text) {
    toolTipText_ = text;
    emit PropertyChanged(QStringLiteral("ToolTipText"));
}

void UCtrlQVXButton::SetForeColor(const QColor& color) {
    foreColor_ = color;
    applyCaptionLook();
    emit PropertyChanged(QStringLiteral("ForeColor"));
}

void UCtrlQVXButton::SetCaptionForeColor(const QColor& color) {
    // The same field as ForeColor under a second name: setting either changes both, and just the
    // key in the signal differs.
    foreColor_ = color;
    applyCaptionLook();
    emit PropertyChanged(QStringLiteral("CaptionForeColor"));
}

void UCtrlQVXButton::SetEnabled(bool enabled) {
    // Comes first because the refresh below reads the state back through Enabled(). The refresh
    // also covers a call that changes nothing, for which Qt sends no change event.
    setEnabled(enabled);
    emit PropertyChanged(QStringLiteral("Enabled"));
    RefreshButton(buttonStyleSet_, labQVXCaption_->text(), enabled);
}

QFont UCtrlQVXButton::Font() const {
    return labQVXCaption_->font();
}

void UCtrlQVXButton::SetFont(const QFont& font) {
    labQVXCaption_->setFont(font);
    emit PropertyChanged(QStringLiteral("Font"));
}

void UCtrlQVXButton::SetCaptionTextAliagn(short alignment) {
    captionTextAliagn_ = alignment;
    applyCaptionLook();
    emit PropertyChanged(QStringLiteral("CaptionTextAliagn"));
}

QString UCtrlQVXButton::ButtonCaption() const {
    return labQVXCaption_->text();
}

void UCtrlQVXButton::SetButtonCaption(const QString& caption) {
    captionText_ = caption;
    // One change is reported under two keys. At the first signal captionText_ is new while
    // ButtonCaption() still returns the old text.
    emit PropertyChanged(QStringLiteral("Caption"));
    labQVXCaption_->setText(caption);
    emit PropertyChanged(QStringLiteral("ButtonCaption"));
    RefreshButton(buttonStyleSet_, captionText_, ownEnabled(*labQVXCaption_));
}

void UCtrlQVXButton::ReadProperties(const PropertyBag& bag) {
    const QFont hostFont = HostFont(*this);
    try {
        captionText_ = ReadTyped<QString>(bag, QStringLiteral("Caption"), DefaultCaption);
        toolTipText_ = ReadTyped<QString>(bag, QStringLiteral("ToolTipText"), QString());
        enabledFlag_ = ReadTyped<bool>(bag, QStringLiteral("EnabledButton"), true);
        const int style = ReadTyped<int>(bag, QStringLiteral("ButtonStyleSet"), 0);
        // Checked as an int, before the cast: 65536 would shrink to 0 as a short and pass for a
        // valid style. The throw lands in the catch below and leaves buttonStyleSet_ as it was.
        if (!validStyle(style)) {
            throw PropertyRestoreError("ButtonStyleSet");
        }
        buttonStyleSet_ = static_cast<short>(style);
        foreColor_ = ReadTyped<QColor>(bag, QStringLiteral("ForeColor"), SystemWindowText());
        applyCaptionLook();
        setEnabled(ReadTyped<bool>(bag, QStringLiteral("Enabled"), true));
        labQVXCaption_->setFont(ReadTyped<QFont>(bag, QStringLiteral("Font"), hostFont));
        captionTextAliagn_ = static_cast<short>(
            ReadTyped<int>(bag, QStringLiteral("CaptionTextAliagn"), DefaultAlignment));
        applyCaptionLook();
        // Read after ForeColor into the same field, so this key decides: a bag with ForeColor
        // alone ends with the system's text colour. WriteProperties stores both keys with one
        // value.
        foreColor_ = ReadTyped<QColor>(bag, QStringLiteral("CaptionForeColor"), SystemWindowText());
        applyCaptionLook();
        labQVXCaption_->setText(
            ReadTyped<QString>(bag, QStringLiteral("ButtonCaption"), DefaultCaption));
        BuildButtonFaceTable();
        // Uses the label's text, read from ButtonCaption, while captionText_ keeps the value of
        // Caption. A bad value further up skips this final refresh.
        RefreshButton(buttonStyleSet_, labQVXCaption_->text(), enabledFlag_);
    } catch (const PropertyRestoreError&) {
        // A saved design that cannot be read ends the restore; what was read stays.
    }
}

void UCtrlQVXButton::WriteProperties(PropertyBag& bag) const {
    const QFont hostFont = HostFont(*this);
    const QColor windowText = SystemWindowText();
    bag.WriteProperty(QStringLiteral("Caption"), captionText_, DefaultCaption);
    bag.WriteProperty(QStringLiteral("ToolTipText"), toolTipText_, QString());
    bag.WriteProperty(QStringLiteral("ForeColor"), foreColor_, windowText);
    bag.WriteProperty(QStringLiteral("Enabled"), Enabled(), true);
    bag.WriteProperty(QStringLiteral("EnabledButton"), enabledFlag_, true);
    bag.WriteProperty(QStringLiteral("Font"), Font(), hostFont);
    // Written as int because ReadProperties reads this key, like ButtonStyleSet, as int and then
    // narrows it.
    bag.WriteProperty(QStringLiteral("CaptionTextAliagn"), static_cast<int>(captionTextAliagn_),
                      static_cast<int>(DefaultAlignment));
    bag.WriteProperty(QStringLiteral("CaptionForeColor"), foreColor_, windowText);
    bag.WriteProperty(QStringLiteral("ButtonCaption"), ButtonCaption(), DefaultCaption);
    bag.WriteProperty(QStringLiteral("ButtonStyleSet"), static_cast<int>(buttonStyleSet_), 0);
}

void UCtrlQVXButton::DoClick() {
    // Checks the gate again although callers may have done so: a slot on KeyPress or MouseUp can
    // switch the button off just before the click.
    if (enabledFlag_) {
        emit Click();
    }
}

void UCtrlQVXButton::DoKeyPress(short keyAscii) {
    if (!enabledFlag_) {
        return;
    }
    emit KeyPress(keyAscii);
    // Enter (13) and space (32) click, after KeyPress has been emitted for them.
    if (keyAscii == 13 || keyAscii == 32) {
        DoClick();
    }
}

void UCtrlQVXButton::DoMouseDown(short button, short shift, float x, float y) {
    if (!enabledFlag_) {
        return;
    }
    msButtonIndex_ = button;
    // The pressed face is set before the signal, so slots already find the button in its new
    // state.
    showFace(images::FacePressed);
    emit MouseDown(button, shift, x, y);
}

void UCtrlQVXButton::DoMouseMove(short button, short shift, float x, float y) {
    if (enabledFlag_) {
        emit MouseMove(button, shift, x, y);
    }
}

void UCtrlQVXButton::DoMouseUp(short button, short shift, float x, float y) {
    if (!enabledFlag_) {
        return;
    }
    msButtonIndex_ = button;
    showFace(images::FaceNormal);
    emit MouseUp(button, shift, x, y);
}

bool UCtrlQVXButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == picQVXButton_ || watched == labQVXCaption_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            return forwardMouse(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool UCtrlQVXButton::forwardMouse(QWidget* part, QMouseEvent* event) {
    const QPointF at = event->position();
    // The point counts from the label under the pointer. On the caption, which starts 3 pixels
    // down at 15 twips a pixel, y is 45 twips less than on the picture at the same spot.
    const auto x = static_cast<float>(PixelsToTwipsX(at.x()));
    const auto y = static_cast<float>(PixelsToTwipsY(at.y()));
    const short shift = ShiftCode(event->modifiers());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        pressedPart_ = part;
        DoMouseDown(MouseButtonCode(event->button()), shift, x, y);
        break;
    case QEvent::MouseButtonDblClick:
        // The second press of a double-click is no new press: its release gives MouseUp only.
        pressedPart_ = nullptr;
        break;
    case QEvent::MouseButtonRelease: {
        // Worked out before pressedPart_ is cleared and before DoMouseUp loads another face, which
        // can resize the label. A click needs press and release on the same label, with the
        // pointer still inside it.
        const bool clicked = pressedPart_ == part && part->rect().contains(at.toPoint());
        pressedPart_ = nullptr;
        DoMouseUp(MouseButtonCode(event->button()), shift, x, y);
        if (clicked && event->button() == Qt::LeftButton) {
            DoClick();
        }
        break;
    }
    default:
        // Moves report the buttons held down, as a move event has no single button; 0 means that
        // none is held.
        DoMouseMove(MouseButtonCode(event->buttons()), shift, x, y);
        break;
    }
    return true;
}

void UCtrlQVXButton::keyPressEvent(QKeyEvent* event) {
    const short ascii = keyAscii(*event);
    if (ascii < 0) {
        // The base class ignores the key, so it travels on to the parent; arrow keys can thus
        // still serve the host.
        QWidget::keyPressEvent(event);
        return;
    }
    DoKeyPress(ascii);
    if (ascii == 27) {
        event->ignore(); // Esc still reaches the window, which may close on it
    }
}

void UCtrlQVXButton::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (enabledFlag_) {
        // Stays until a press, a release or the loss of focus shows another face. The check keeps
        // a disabled button on its disabled face.
        showFace(images::FaceFocused);
    }
}

void UCtrlQVXButton::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (enabledFlag_) {
        showFace(images::FaceNormal);
    }
}

void UCtrlQVXButton::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Hosts also switch the button through plain QWidget::setEnabled; the face and the event
    // gate must follow every change of the enabled state.
    if (event->type() == QEvent::EnabledChange) {
        ApplyButtonStyle(buttonStyleSet_);
    }
}

void UCtrlQVXButton::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // Set just for warning faces; with other styles the labels show the button and nothing is
    // drawn here.
    if (!controlPicture_.isNull()) {
        QPainter painter(this);
        painter.drawPixmap(0, 0, controlPicture_);
    }
}

} // namespace lokmar
