/*
 * Builds what the confirmation dialogs have in common and offers the layout steps their
 * constructors run. Order matters: showArgs comes first because the message label's size decides
 * the window's size, setSizePixels then fixes the window and stretches the title bar, and only
 * after that can the window be placed and the close button put at the bar's end. All texts and
 * owner coordinates come from the DialogArgs record, which is read while a dialog is being
 * constructed. Button input reaches the derived dialog through onAction.
 */
#include "ui/dialogs/ConfirmDialog.h"

#include "core/AppSettings.h"

#include "ui/dialogs/DialogArgs.h"
#include "ui/toolkit/FaceImages.h"
#include "ui/toolkit/ImageCatalog.h"
#include "ui/toolkit/Toolkit.h"
#include "ui/toolkit/UCTitleBar.h"
#include "ui/toolkit/UCtrlQVXButton.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>

#include <cmath>

namespace lokmar {
namespace {

constexpr int WarningLeft = 16;
constexpr int WarningTop = 32;
constexpr int MessageLeft = 64;
constexpr int MessageTop = 40;

// CR LF pairs go first: replacing lone CRs first would turn "a\r\nb" into "a\n\nb" and show an
// empty line between the two.
QString messageLines(QString message) {
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    message.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return message;
}

} // namespace

ConfirmDialog::ConfirmDialog()
    : labFormTitle_(new UCTitleBar(this)), cmdClose_(new UCtrlQVXButton(this)),
      Image1_(new QLabel(this)), Label1_(new QLabel(this)), Command1_(new UCtrlQVXButton(this)) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    setFont(QFont(QStringLiteral("Verdana"), 8));

    labFormTitle_->setObjectName(QStringLiteral("labFormTitle"));
    QFont titleFont(QStringLiteral("Verdana"));
    // The size is set separately because QFont's constructor takes whole points only.
    titleFont.setPointSizeF(9.75);
    titleFont.setBold(true);
    labFormTitle_->SetFont(titleFont);

    cmdClose_->setObjectName(QStringLiteral("cmdClose"));
    cmdClose_->SetButtonStyleSet(3);
    cmdClose_->SetCaption(QString());

    Image1_->setObjectName(QStringLiteral("Image1"));
    SetSign(DialogSign::Warning);

    Label1_->setObjectName(QStringLiteral("Label1"));
    // Plain text shows a message holding something like "<b>" literally. Without word wrap the
    // label becomes as wide as its longest line, and the window's width is computed from that.
    Label1_->setTextFormat(Qt::PlainText);
    Label1_->setWordWrap(false);
    Label1_->move(MessageLeft, MessageTop);

    Command1_->setObjectName(QStringLiteral("Command1"));
    Command1_->SetButtonStyleSet(0);
}

// Each branch sets both picture and geometry, so the sign can be changed on a dialog that is
// already laid out. The window's size does not depend on the picture.
void ConfirmDialog::SetSign(DialogSign sign) {
    sign_ = sign;
    if (sign == DialogSign::Information) {
        // The same picture the desktop's own message boxes give information.
        const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        // The size is in logical pixels; the device pixel ratio lets the icon supply a denser
        // pixmap on a scaled screen.
        Image1_->setPixmap(style()
                               ->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this)
                               .pixmap(QSize(side, side), devicePixelRatio()));
        Image1_->setGeometry(WarningLeft, WarningTop, side, side);
        return;
    }
    const auto warning = images::DialogWarningSize;
    Image1_->setPixmap(LoadPicture(
        ImagePath(QString::fromLatin1(images::DialogWarning.data(), images::DialogWarning.size())),
        QSize(warning.width, warning.height), images::FaceNormal));
    Image1_->setGeometry(WarningLeft, WarningTop, warning.width, warning.height);
}

// Drops the placement mark, so a dialog loaded later without fresh arguments is not placed by
// stale owner coordinates. DialogAnswer stays for the caller to read, and cancel is left alone, so
// closing is not refused here.
void ConfirmDialog::Form_QueryUnload(bool& /*cancel*/) {
    DialogArgs().DialogOption[2].clear();
}

void ConfirmDialog::paintEvent(QPaintEvent* /*event*/) {
    DrawWindowOutline(*this);
}

void ConfirmDialog::showArgs() {
    labFormTitle_->SetCaption(DialogArgs().DialogTitle);
    setWindowTitle(DialogArgs().DialogTitle);
    Label1_->setText(messageLines(DialogArgs().DialogMessage));
    // The label must have its new size before the derived layouts read its width and height.
    Label1_->adjustSize();
}

void ConfirmDialog::setSizePixels(int width, int height) {
    // The window's size is held in twips and shown in pixels; the factors cancel out here.
    setFixedSize(static_cast<int>(std::lround(TwipsToPixelsX(PixelsToTwipsX(width)))),
                 static_cast<int>(std::lround(TwipsToPixelsY(PixelsToTwipsY(height)))));
    // The width parameter hides the member function, hence this->width(). The bar takes the width
    // the window really got.
    labFormTitle_->resize(this->width(), labFormTitle_->height());
}

// Reads the dialog's current width and height, so setSizePixels must have run before. Sizes are
// converted to twips here, except appWidth and appHeight, which stay in pixels and are converted
// by the placement rules.
PlacementInput ConfirmDialog::placementInput() const {
    const auto& settings = appSettings();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the rules still get a plausible size to centre in.
    const QSize screenPixels = screen != nullptr ? screen->geometry().size() : QSize(1024, 768);
    PlacementInput in;
    in.dialogWidth = PixelsToTwipsX(width());
    in.dialogHeight = PixelsToTwipsY(height());
    in.screenWidth = PixelsToTwipsX(screenPixels.width());
    in.screenHeight = PixelsToTwipsY(screenPixels.height());
    in.ownerLeft = DialogArgs().DialogOwnerLeft;
    in.ownerTop = DialogArgs().DialogOwnerTop;
    in.ownerWidth = DialogArgs().DialogOwnerWidth;
    in.appWidth = settings.appWidth;
    in.appHeight = settings.appHeight;
    in.twipsPerPixelX = settings.Screen_TwipsPerPixelX;
    in.twipsPerPixelY = settings.Screen_TwipsPerPixelY;
    in.optLiteModeNoDB = settings.optLiteModeNoDB;
    return in;
}

void ConfirmDialog::placeTwips(PlacementTwips place) {
    move(static_cast<int>(std::lround(TwipsToPixelsX(place.left))),
         static_cast<int>(std::lround(TwipsToPixelsY(place.top))));
}

// Needs the title bar's final width, so it follows setSizePixels. The button overlaps the bar and
// is raised to stay visible and clickable.
void ConfirmDialog::placeCloseButton() {
    cmdClose_->move(labFormTitle_->x() + labFormTitle_->width() - cmdClose_->width(), 0);
    cmdClose_->raise();
}

// The action is copied into both handlers, so the caller's function object need not outlive this
// call. With this as context, the connections end with the dialog.
void ConfirmDialog::onAction(UCtrlQVXButton* button, std::function<void()> action) {
    connect(button, &UCtrlQVXButton::KeyPress, this, [action](short& keyAscii) {
        if (keyAscii == 13) {
            action();
        }
    });
    connect(button, &UCtrlQVXButton::MouseUp, this,
            [action](short& mouseButton, short&, float&, float&) {
                if (mouseButton == 1) {
                    action();
                }
            });
}

} // namespace lokmar
