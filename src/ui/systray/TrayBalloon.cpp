/*
 * Lays out an icon, a title and a text in one frameless window and places it near the tray icon.
 * ShowMessage fills the labels, positions the window and starts a single-shot timer. The timer, a
 * mouse release or Dismiss then hides it, each with its own signal. The last two stop the timer
 * first, so a closed balloon does not time out later.
 */
#include "ui/systray/TrayBalloon.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStyle>

namespace lokmar {
namespace {

constexpr int ShortestTimeoutMs = 1000;

QStyle::StandardPixmap iconFor(int infoFlags) {
    // Only the low two bits pick the picture: 0x12 gives 2, a warning. 0 and 1 both give
    // information, but ShowMessage hides the icon for 0.
    switch (infoFlags & 0x3) {
    case 2:
        return QStyle::SP_MessageBoxWarning;
    case 3:
        return QStyle::SP_MessageBoxCritical;
    default:
        return QStyle::SP_MessageBoxInformation;
    }
}

} // namespace

TrayBalloon::TrayBalloon()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      icon_(new QLabel(this)), title_(new QLabel(this)), text_(new QLabel(this)) {
    setObjectName(QStringLiteral("TrayBalloon"));
    setAttribute(Qt::WA_TranslucentBackground);
    title_->setTextFormat(Qt::PlainText);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setMaximumWidth(320);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(12, 10, 14, 12);
    layout->addWidget(icon_, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(title_, 0, 1);
    layout->addWidget(text_, 1, 1);
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, [this] {
        hide();
        emit TimedOut();
    });
}

void TrayBalloon::ShowMessage(const QString& title, const QString& text, int infoFlags,
                              int timeoutMs, QRect anchor) {
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize);
    icon_->setVisible(infoFlags != 0);
    icon_->setPixmap(style()->standardIcon(iconFor(infoFlags)).pixmap(iconSize, iconSize));
    title_->setText(title);
    title_->setVisible(!title.isEmpty());
    text_->setText(text);
    // Must follow the label changes, because the placement below uses the final width() and
    // height().
    adjustSize();
    const QScreen* screen = QApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QPoint at(area.right() - width() - 8, area.bottom() - height() - 8);
    // With an area of 1920x1040 at the origin and a 200x60 balloon, an icon centred at x 1891 asks
    // for 1791 and is held at 1719. Its top at 1050 lies below the middle, 519, so the balloon
    // goes above it, at 986.
    if (anchor.isValid()) {
        at = QPoint(qBound(area.left(), anchor.center().x() - width() / 2, area.right() - width()),
                    anchor.top() > area.center().y() ? anchor.top() - height() - 4
                                                     : anchor.bottom() + 4);
    }
    move(at);
    show();
    raise();
    // Starting a running timer restarts it, so a replacing message gets its own full time.
    timeout_.start(qMax(ShortestTimeoutMs, timeoutMs));
    emit Shown();
}

void TrayBalloon::Dismiss() {
    timeout_.stop();
    if (isVisible()) {
        hide();
        emit Hidden();
    }
}

QString TrayBalloon::title() const {
    return title_->text();
}

QString TrayBalloon::text() const {
    return text_->text();
}

void TrayBalloon::mouseReleaseEvent(QMouseEvent* /*event*/) {
    timeout_.stop();
    hide();
    emit Clicked();
}

void TrayBalloon::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xB8, 0xC4, 0xD4), 1));
    painter.setBrush(QColor(0xFB, 0xFC, 0xFE));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace lokmar
