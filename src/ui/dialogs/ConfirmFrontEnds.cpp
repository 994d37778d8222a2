/*
 * Shows a confirmation dialog and blocks until it closes, with the shared DialogArgs record
 * carrying texts in and the answer out. Both public functions go through showModal, which differs
 * only in dialog class, front-end name and sign. The record has to be complete before the dialog
 * is created, since the constructor lays the window out from it.
 */
#include "ui/dialogs/ConfirmFrontEnds.h"

#include "ui/dialogs/DialogArgs.h"
#include "ui/dialogs/FormConfirmCLOSE.h"
#include "ui/dialogs/FormConfirmYESNO.h"
#include "ui/forms/Forms.h"
#include "ui/toolkit/Toolkit.h"

#include <QPointer>

namespace lokmar {
namespace {

template <class Dialog>
void showModal(const QString& title, const QString& message, QWidget* owner,
               const QString& frontEnd, DialogSign sign = DialogSign::Warning) {
    Forms::Unload<Dialog>(); // every showing loads afresh and lays out again
    if (owner == nullptr) {
        owner = Forms::collection().find(QStringLiteral("FormCommunication"));
    }
    auto& args = DialogArgs();
    args.DialogOwnerLeft = owner ? PixelsToTwipsX(owner->x()) : 0;
    args.DialogOwnerTop = owner ? PixelsToTwipsY(owner->y()) : 0;
    args.DialogOwnerWidth = owner ? PixelsToTwipsX(owner->width()) : 0;
    args.DialogOwnerHeight = owner ? PixelsToTwipsY(owner->height()) : 0;
    args.DialogTitle = title;
    args.DialogMessage = message;
    // Cleared so that a dialog closed with Esc does not leave the previous showing's answer
    // behind.
    args.DialogAnswer.clear();
    args.DialogOption[0].clear();
    args.DialogOption[1] = frontEnd;
    // Must come after the Unload above, because unloading a dialog clears this entry.
    args.DialogOption[2] = QStringLiteral("P");

    QPointer<Dialog> dialog = &Forms::Default<Dialog>();
    dialog->SetSign(sign);
    if (owner != nullptr) {
        // setParent moves a widget to (0, 0), so the position chosen during layout is saved and
        // restored. Passing the window flags keeps the dialog a window of its own instead of a
        // child inside the owner.
        const QPoint at = dialog->pos();
        dialog->setParent(owner, dialog->windowFlags());
        dialog->move(at);
    }
    dialog->exec(); // the nested loop keeps the program's timers running
}

} // namespace

void ShowYesNo(const QString& title, const QString& message, QWidget* owner) {
    showModal<FormConfirmYESNO>(title, message, owner, QStringLiteral("ShowYesNo"));
}

void ShowConfirmOK(const QString& title, const QString& message, QWidget* owner, DialogSign sign) {
    showModal<FormConfirmCLOSE>(title, message, owner, QStringLiteral("ShowConfirmOK"), sign);
}

} // namespace lokmar
