/*
 * Lays out the Yes/No dialog and records which button was chosen. The constructor creates the
 * second button and a hidden spacer label, runs the layout from DialogArgs, and then wires the
 * buttons to ChooseYes and ChooseNo. Both store their answer before unloading the form, since the
 * caller reads it once the modal loop has ended.
 */
#include "ui/dialogs/FormConfirmYESNO.h"

#include "ui/dialogs/DialogArgs.h"
#include "ui/forms/Forms.h"
#include "ui/toolkit/UCTitleBar.h"
#include "ui/toolkit/UCtrlQVXButton.h"

#include <QLabel>

namespace lokmar {
namespace {

constexpr int Spacer = 17; // Label2's height
constexpr int Gap = 14;
// Yes ends this far left of the middle, and No starts this far right of Yes.
constexpr int ButtonSpacing = 8;

} // namespace

FormConfirmYESNO::FormConfirmYESNO()
    : Label2_(new QLabel(this)), Command2_(new UCtrlQVXButton(this)) {
    setObjectName(QStringLiteral("FormConfirmYESNO"));
    Label2_->setObjectName(QStringLiteral("Label2"));
    // The height is set before layoutFromArgs, which adds it to the window's height.
    Label2_->resize(Label2_->width(), Spacer);
    Command2_->setObjectName(QStringLiteral("Command2"));
    setTabOrder(Command1_, Command2_);
    setTabOrder(Command2_, cmdClose_);
    layoutFromArgs();
    onAction(Command1_, [this] { ChooseYes(); });
    onAction(Command2_, [this] { ChooseNo(); });
    // The close button counts as No. Esc does not come through here and leaves the answer empty.
    onAction(cmdClose_, [this] { ChooseNo(); });
}

void FormConfirmYESNO::layoutFromArgs() {
    showArgs();
    // The same margin of 64 on both sides: a message 200 wide gives a window of 328.
    const int width = Label1_->x() + Label1_->width() + Label1_->x();
    const int height =
        Label1_->y() + Label1_->height() + Gap + Label2_->height() + Command1_->height() + Gap;
    setSizePixels(width, height);

    Command1_->SetButtonStyleSet(0);
    Command1_->SetCaption(QStringLiteral("Yes"));
    const int top = this->height() - Command1_->height() - Gap;
    Command1_->move(this->width() / 2 - Command1_->width() - ButtonSpacing, top);

    Command2_->SetButtonStyleSet(0);
    Command2_->SetCaption(QStringLiteral("No"));
    // The two spacings cancel out, so No starts exactly at the middle. In a window 328 wide, Yes
    // ends at 156 and No starts at 164.
    Command2_->move(Command1_->x() + Command1_->width() + ButtonSpacing, top);

    Label2_->move(Command1_->x() + Command1_->width() - Label2_->width(),
                  Command1_->y() - Label2_->height());
    // Never seen, but its 17 pixels still widen the space between message and buttons.
    Label2_->hide();

    // Placement needs the final size, so it comes after setSizePixels.
    if (DialogArgs().DialogOption[2] == QStringLiteral("P")) {
        placeTwips(PlaceYesNo(placementInput()));
    }
    placeCloseButton();
    Command1_->setFocus();
}

void FormConfirmYESNO::ChooseYes() {
    DialogArgs().DialogAnswer = QStringLiteral("YES");
    Forms::collection().unload(this);
}

void FormConfirmYESNO::ChooseNo() {
    DialogArgs().DialogAnswer = QStringLiteral("NO");
    Forms::collection().unload(this);
}

} // namespace lokmar
