/*
 * Draws a flat title bar from two labels, one for the text and one for the close picture, and
 * moves the host window when the bar or its text is dragged. Mouse events of both labels and
 * resize events of the host arrive through eventFilter, which sends them to the drag methods, to
 * closeImageMouse or to a new bar width. Much of the state lives in the labels themselves: the
 * font and the two enabled flags are read back from them. A width change or a new close picture
 * ends in RefreshTitle, which places both labels again.
 */
#include "ui/toolkit/UCTitleBar.h"

#include "core/AppSettings.h"

#include "ui/toolkit/FaceImages.h"
#include "ui/toolkit/ImageCatalog.h"
#include "ui/toolkit/Toolkit.h"

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lokmar {
namespace {

const QString DefaultCaption = QStringLiteral("UC Title Caption");
const QString DefaultFontName = QStringLiteral("Verdana");
constexpr int DefaultFontSize = 10;
constexpr int BackgroundHeightPx = 21;
constexpr int BorderWidthPx = 2;
constexpr int TitleLeftTwips = 120;
constexpr int TitleTopTwips = 35;
constexpr int FixedDialogBorder = 3;
constexpr int FixedDialogInsetTwips = 90;

const QColor BarColor(0xE4, 0xEA, 0xF2);
const QColor BarLine(0xC3, 0xCD, 0xDA);
const QColor BorderColor(0x2F, 0x6F, 0xD6);

QFont defaultTitleFont() {
    QFont font(DefaultFontName);
    font.setPointSize(DefaultFontSize);
    font.setBold(true);
    return font;
}

// The close image's own picture, shown until the first image file is loaded.
QPixmap builtInClosePicture() {
    const auto size = images::TitleBarCloseSize;
    QPixmap picture(size.width, size.height);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x3A, 0x45, 0x55), 1.6, Qt::SolidLine, Qt::RoundCap));
    const QRectF cross(6.5, 7, 7, 7);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
    return picture;
}

// Each axis has its own factor. The result is whole twips held as doubles, ready for the drag
// arithmetic.
QPointF toTwips(QPointF pixels) {
    return {static_cast<double>(PixelsToTwipsX(pixels.x())),
            static_cast<double>(PixelsToTwipsY(pixels.y()))};
}

} // namespace

UCTitleBar::UCTitleBar(QWidget* parent)
    : QWidget(parent), labFormTitle_(new QLabel(this)), Image2_(new QLabel(this)),
      captionText_(DefaultCaption), foreColor_(SystemWindowText()) {
    labFormTitle_->setObjectName(QStringLiteral("labFormTitle"));
    Image2_->setObjectName(QStringLiteral("Image2"));
    labFormTitle_->setTextFormat(Qt::PlainText);
    labFormTitle_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labFormTitle_->setFont(defaultTitleFont());
    labFormTitle_->setText(captionText_);
    labFormTitle_->installEventFilter(this);
    // The bar starts with the drawn cross, not a file; closeImageShown_ stays empty until
    // showCloseImage runs for the first time.
    Image2_->setPixmap(builtInClosePicture());
    Image2_->resize(Image2_->pixmap().size());
    Image2_->setMouseTracking(true);
    Image2_->installEventFilter(this);
    applyTitleLook();
    SetupButtonStyle();
    if (parent != nullptr) {
        SetParentForm(parent->window());
    }
    setFixedHeight(BackgroundHeightPx); // a host cannot change the bar's height
    // The parent's width serves as a first guess; later host resizes set the width through
    // widthForHost.
    resize(parent != nullptr ? parent->width() : 200, BackgroundHeightPx);
}

QString UCTitleBar::FontName() const {
    return labFormTitle_->font().family();
}

void UCTitleBar::SetFontName(const QString& name) {
    QFont font = labFormTitle_->font();
    font.setFamily(name);
    labFormTitle_->setFont(font);
    emit PropertyChanged(QStringLiteral("FontName"));
}

bool UCTitleBar::FontBold() const {
    return labFormTitle_->font().bold();
}

void UCTitleBar::SetFontBold(bool bold) {
    QFont font = labFormTitle_->font();
    font.setBold(bold);
    labFormTitle_->setFont(font);
    emit PropertyChanged(QStringLiteral("FontBold"));
}

short UCTitleBar::FontSize() const {
    // A font sized in pixels has no point size and gives -1 here; SetFontSize and ReadProperties
    // turn such a value into the default of 10.
    return static_cast<short>(std::lround(labFormTitle_->font().pointSizeF()));
}

void UCTitleBar::SetFontSize(short points) {
    QFont font = labFormTitle_->font();
    font.setPointSize(points > 0 ? points : DefaultFontSize);
    labFormTitle_->setFont(font);
    emit PropertyChanged(QStringLiteral("FontSize"));
}

QString UCTitleBar::Caption() const {
    return labFormTitle_->text();
}

void UCTitleBar::SetCaption(const QString& caption) {
    // Both copies must change together: Caption() reads the label, while WriteProperties saves
    // captionText_.
    captionText_ = caption;
    labFormTitle_->setText(caption);
    emit PropertyChanged(QStringLiteral("Caption"));
}

QFont UCTitleBar::Font() const {
    return labFormTitle_->font();
}

void UCTitleBar::SetFont(const QFont& font) {
    labFormTitle_->setFont(font);
    emit PropertyChanged(QStringLiteral("Font"));
}

void UCTitleBar::SetForeColor(const QColor& color) {
    foreColor_ = color;
    applyTitleLook();
    emit PropertyChanged(QStringLiteral("ForeColor"));
}

bool UCTitleBar::EnableX() const {
    return Image2_->isEnabled();
}

void UCTitleBar::SetEnableX(bool enabled) {
    // The label's state is set first because DoImage2Enable reads it to choose the picture.
    Image2_->setEnabled(enabled);
    emit PropertyChanged(QStringLiteral("EnableX"));
    DoImage2Enable();
}

bool UCTitleBar::Enabled() const {
    // This is the state of the title label, which gates dragging but not the close image. It also
    // reads false while the bar or a widget above it is disabled.
    return labFormTitle_->isEnabled();
}

void UCTitleBar::SetEnabled(bool enabled) {
    labFormTitle_->setEnabled(enabled);
    emit PropertyChanged(QStringLiteral("Enabled"));
}

void UCTitleBar::SetParentForm(QWidget* form) {
    // The filter moves along with the host, so a former host no longer sends its events here.
    if (parentForm_ != nullptr) {
        parentForm_->removeEventFilter(this);
    }
    parentForm_ = form;
    // A bar must not watch itself, or its own resize events would come back as host resizes.
    if (form != nullptr && form != this) {
        form->installEventFilter(this);
    }
}

void UCTitleBar::applyTitleLook() {
    QPalette palette = labFormTitle_->palette();
    // The disabled colour group is left alone, so a disabled title keeps the palette's disabled
    // look whatever foreColor_ is.
    palette.setColor(QPalette::Active, QPalette::WindowText, foreColor_);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, foreColor_);
    labFormTitle_->setPalette(palette);
}

void UCTitleBar::SetupButtonStyle() {
    imageFolder_ = ImagePath(
        QString::fromLatin1(images::TitleBarFolder.data(), images::TitleBarFolder.size()));
    const QString base =
        QString::fromLatin1(images::TitleBarCloseBase.data(), images::TitleBarCloseBase.size());
    // Only paths are built here, no file is loaded. A state outside this list leaves its slot
    // empty, so showCloseImage should be asked just for listed states.
    for (int state : images::TitleBarCloseStates) {
        const auto suffix = images::faceSuffix(state);
        closeImages_[static_cast<std::size_t>(state)] =
            QDir(imageFolder_)
                .filePath(base +
                          QString::fromLatin1(suffix.data(), static_cast<int>(suffix.size())) +
                          QStringLiteral(".png"));
    }
}

void UCTitleBar::showCloseImage(int index) {
    closeImageShown_ = closeImages_[static_cast<std::size_t>(index)];
    const auto size = images::TitleBarCloseSize;
    Image2_->setPixmap(LoadPicture(closeImageShown_, QSize(size.width, size.height), index));
    // The label takes the size of the loaded picture, and RefreshTitle then moves it back against
    // the right edge, as its width may have changed.
    Image2_->resize(Image2_->pixmap().size());
    RefreshTitle();
}

void UCTitleBar::DoImage2Enable() {
    showCloseImage(Image2_->isEnabled() ? images::FaceNormal : images::FaceDisabled);
}

void UCTitleBar::RefreshTitle() {
    const int closeWidth = Image2_->width();
    // With a bar of 300 pixels and a close image of 20, the title gets 300 - 2 - 20 = 278. At 15
    // twips a pixel it starts at x 120 / 15 = 8 and y 35 / 15 = 2, cut from 2.33, which leaves 21
    // - 2 = 19 for its height. A bar too narrow for the close image gives the title the full width
    // instead.
    int titleWidth = barWidth_ - BorderWidthPx - closeWidth;
    if (titleWidth <= 0) {
        titleWidth = barWidth_;
    }
    const int titleLeft = static_cast<int>(TwipsToPixelsX(TitleLeftTwips));
    const int titleTop = static_cast<int>(TwipsToPixelsY(TitleTopTwips));
    // The title is drawn from its top; it ends where the bar ends.
    labFormTitle_->setGeometry(titleLeft, titleTop, titleWidth,
                               std::max(0, BackgroundHeightPx - titleTop));
    Image2_->move(width() - closeWidth, Image2_->y());
    update();
}

void UCTitleBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // RefreshTitle computes the title's width from barWidth_, so it has to be current before that
    // call.
    barWidth_ = width();
    RefreshTitle();
}

void UCTitleBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), BarColor);
    painter.fillRect(QRect(0, height() - 1, width(), 1), BarLine);
    // Painted last so the left border runs the full height, over the start of the bottom line.
    painter.fillRect(QRect(0, 0, BorderWidthPx, height()), BorderColor);
}

void UCTitleBar::DoDownForm(QPointF twips) {
    // The point counts from the widget that was pressed, bar or title label. Qt sends the moves of
    // a held button to that same widget, so both points of a drag share one origin.
    dragOrigin_ = twips;
}

void UCTitleBar::DoMoveForm(QMouseEvent* event, QPointF twips) {
    QWidget* form = parentForm_;
    // parentForm_ turns null by itself when the host is destroyed, so a drag without a host ends
    // here.
    if (form == nullptr || appSettings().FormTitleMovable != 1) {
        return;
    }
    if (form->isMaximized() || form->isMinimized() || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    // The origin is not updated during the drag, because the bar travels with the window and the
    // pointer falls back to the same local point. Pressed at x 300 and moved to 345 twips, the
    // delta is 45, or 3 pixels at 15 a pixel; once the window has moved by 3, the pointer is at
    // 300 again.
    const QPointF delta = twips - dragOrigin_;
    form->move(form->x() + static_cast<int>(std::lround(TwipsToPixelsX(delta.x()))),
               form->y() + static_cast<int>(std::lround(TwipsToPixelsY(delta.y()))));
}

void UCTitleBar::mousePressEvent(QMouseEvent* event) {
    if (Enabled()) {
        DoDownForm(toTwips(event->position()));
    }
}

void UCTitleBar::mouseMoveEvent(QMouseEvent* event) {
    if (Enabled()) {
        DoMoveForm(event, toTwips(event->position()));
    }
}

bool UCTitleBar::closeImageMouse(QMouseEvent* event) {
    // A disabled close image still swallows the event, so that a press on it does not reach the
    // bar and start a drag.
    if (!Image2_->isEnabled()) {
        return true;
    }
    const QPointF at = toTwips(event->position());
    // The signals take references, so the arguments must be variables. A directly connected slot
    // can change them, but the bar does not use the changed values.
    auto x = static_cast<float>(at.x());
    auto y = static_cast<float>(at.y());
    short shift = ShiftCode(event->modifiers());
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        // The second press of a double-click is no new press: its release gives MouseUp only.
        closePressed_ = false;
        break;
    case QEvent::MouseButtonPress: {
        short button = MouseButtonCode(event->button());
        closePressed_ = true;
        showCloseImage(images::FacePressed);
        emit MouseDown(button, shift, x, y);
        break;
    }
    case QEvent::MouseButtonRelease: {
        short button = MouseButtonCode(event->button());
        // Decided before closePressed_ is cleared and before the picture, and with it the label's
        // size, can change. A button released outside the image gives MouseUp without Click.
        const bool clicked = closePressed_ && Image2_->rect().contains(event->position().toPoint());
        closePressed_ = false;
        showCloseImage(images::FaceNormal);
        emit MouseUp(button, shift, x, y);
        // MouseUp comes before Click, and only the left button clicks; the others report just
        // their press and release.
        if (clicked && event->button() == Qt::LeftButton) {
            emit Click();
        }
        break;
    }
    default: {
        // A move has no button of its own, so the held ones are reported, combined as bits.
        short buttons = MouseButtonCode(event->buttons());
        emit MouseMove(buttons, shift, x, y);
        break;
    }
    }
    return true;
}

bool UCTitleBar::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
    if (watched == Image2_ && mouse) {
        return closeImageMouse(static_cast<QMouseEvent*>(event));
    }
    if (watched == labFormTitle_ && mouse) {
        // The title drags like the background; a disabled title does not drag.
        if (!Enabled()) {
            return true;
        }
        auto* mouseEvent = static_cast<QMouseEvent*>(event);
        if (type == QEvent::MouseButtonPress) {
            DoDownForm(toTwips(mouseEvent->position()));
        } else if (type == QEvent::MouseMove) {
            DoMoveForm(mouseEvent, toTwips(mouseEvent->position()));
        }
        return true;
    }
    if (watched == parentForm_ && type == QEvent::Resize) {
        // Only the width follows the host. The event then goes on to the base filter, which does
        // not consume it, so the host still handles its own resize.
        resize(widthForHost(*parentForm_), height());
    }
    return QWidget::eventFilter(watched, event);
}

// The fixed dialog border's inset counts from the window's outer edge, while width() is already
// the inner width; a window without a frame (or not yet framed) is all inner width.
int UCTitleBar::widthForHost(const QWidget& host) const {
    const int inner = host.width();
    const int outer = host.frameGeometry().width();
    if (hostBorderStyle_ != FixedDialogBorder || outer <= inner) {
        return inner;
    }
    // At 15 twips a pixel the inset is 6 pixels. Outer 402 and inner 400 give 396; outer 416 and
    // inner 400 would give 410 and are held at 400.
    const auto inset = static_cast<int>(std::lround(TwipsToPixelsX(FixedDialogInsetTwips)));
    return std::min(outer - inset, inner); // a thick frame must not push the close image out
}

void UCTitleBar::ReadProperties(const PropertyBag& bag) {
    const QFont hostFont = HostFont(*this);
    try {
        foreColor_ = ReadTyped<QColor>(bag, QStringLiteral("ForeColor"), SystemWindowText());
        applyTitleLook();
        // The single font keys are laid over the saved Font and win over it, also when they are
        // absent: a bag with nothing but a plain 12-point Font ends up as bold Verdana in size 10.
        // The defaults must therefore match those in WriteProperties.
        QFont font = ReadTyped<QFont>(bag, QStringLiteral("Font"), hostFont);
        font.setFamily(ReadTyped<QString>(bag, QStringLiteral("FontName"), DefaultFontName));
        font.setBold(ReadTyped<bool>(bag, QStringLiteral("FontBold"), true));
        const int size = ReadTyped<int>(bag, QStringLiteral("FontSize"), DefaultFontSize);
        font.setPointSize(size > 0 ? size : DefaultFontSize);
        // The label gets the font after all four font values are read, so a bad one leaves its old
        // font whole, though the colour has already changed.
        labFormTitle_->setFont(font);
        labFormTitle_->setEnabled(ReadTyped<bool>(bag, QStringLiteral("Enabled"), true));
        Image2_->setEnabled(ReadTyped<bool>(bag, QStringLiteral("EnableX"), true));
        captionText_ = ReadTyped<QString>(bag, QStringLiteral("Caption"), DefaultCaption);
        labFormTitle_->setText(captionText_);
        if (parentWidget() != nullptr) {
            SetParentForm(parentWidget()->window());
        }
        SetupButtonStyle();
    } catch (const PropertyRestoreError&) {
        // A saved design that cannot be read ends the restore; what was read stays.
    }
}

void UCTitleBar::WriteProperties(PropertyBag& bag) const {
    // The font is compared with the host's, so a bar with the same font as its form stores no Font
    // entry.
    const QFont hostFont = HostFont(*this);
    bag.WriteProperty(QStringLiteral("Caption"), captionText_, DefaultCaption);
    bag.WriteProperty(QStringLiteral("Font"), Font(), hostFont);
    bag.WriteProperty(QStringLiteral("FontBold"), FontBold(), true);
    // Stored as int, the type ReadProperties asks for.
    bag.WriteProperty(QStringLiteral("FontSize"), static_cast<int>(FontSize()), DefaultFontSize);
    bag.WriteProperty(QStringLiteral("FontName"), FontName(), DefaultFontName);
    bag.WriteProperty(QStringLiteral("Enabled"), Enabled(), true);
    bag.WriteProperty(QStringLiteral("EnableX"), EnableX(), true);
    bag.WriteProperty(QStringLiteral("ForeColor"), foreColor_, SystemWindowText());
}

} // namespace lokmar
