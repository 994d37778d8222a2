/*
 * Lays out the one-button report dialog and records its answer. The constructor sizes and places
 * the window from DialogArgs, then wires the input: either button, or a left click on the title
 * bar, leads to ChooseClose.
 */
#include "ui/dialogs/FormConfirmCLOSE.h"

#include "ui/dialogs/DialogArgs.h"
#include "ui/forms/Forms.h"
#include "ui/toolkit/UCTitleBar.h"
#include "ui/toolkit/UCtrlQVXButton.h"

#include <QLabel>

namespace lokmar {
namespace {

constexpr int Gap = 14;

} // namespace

FormConfirmCLOSE::FormConfirmCLOSE() {
    setObjectName(QStringLiteral("FormConfirmCLOSE"));
    setTabOrder(Command1_, cmdClose_);
    layoutFromArgs();
    onAction(Command1_, [this] { ChooseClose(); });
    onAction(cmdClose_, [this] { ChooseClose(); });
    connect(labFormTitle_, &UCTitleBar::MouseUp, this,
            [this](short& mouseButton, short&, float&, float&) {
                if (mouseButton == 1) {
                    ChooseClose();
                }
            });
}

void FormConfirmCLOSE::layoutFromArgs() {
    showArgs();
    // The label starts at 64, so a message 200 wide gives 96 + 200 = 296: 64 pixels free on the
    // left and 32 on the right.
    const int width = Label1_->x() * 3 / 2 + Label1_->width();
    const int height = Label1_->y() + Label1_->height() + Gap + Command1_->height() + Gap;
    setSizePixels(width, height);

    Command1_->SetButtonStyleSet(0);
    Command1_->SetCaption(QStringLiteral("Close"));
    Command1_->move(this->width() / 2 - Command1_->width() / 2,
                    this->height() - Command1_->height() - Gap);

    // Without the mark the window is not moved here and the position is left to Qt and the window
    // system.
    if (DialogArgs().DialogOption[2] == QStringLiteral("P")) {
        placeTwips(PlaceConfirmClose(placementInput()));
    }
    placeCloseButton();
    Command1_->setFocus();
}

// The answer is stored before the unload, which ends the modal loop and lets the caller go on to
// read it.
void FormConfirmCLOSE::ChooseClose() {
    DialogArgs().DialogAnswer = QStringLiteral("CLOSE");
    Forms::collection().unload(this);
}

} // namespace lokmar
