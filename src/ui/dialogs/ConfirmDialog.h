#pragma once

#include "ui/dialogs/DialogPlacement.h"
#include "ui/dialogs/DialogSign.h"
#include "ui/forms/Form.h"

#include <functional>

class QLabel;

namespace lokmar {

class UCTitleBar;
class UCtrlQVXButton;

// What the two confirmation dialogs share: no system caption, the title bar with the close
// button at its right end, the sign (warning unless told otherwise) and the message sized to its
// lines. All layout is in pixels; the window's own position is decided in twips.
class ConfirmDialog : public DialogForm {
    Q_OBJECT
public:
    UCTitleBar* labFormTitle() const { return labFormTitle_; }
    UCtrlQVXButton* cmdClose() const { return cmdClose_; }
    UCtrlQVXButton* Command1() const { return Command1_; }
    QLabel* Label1() const { return Label1_; }
    QLabel* Image1() const { return Image1_; }

    // The picture beside the message; the warning sign until told otherwise.
    void SetSign(DialogSign sign);
    DialogSign sign() const { return sign_; }

protected:
    ConfirmDialog();

    void Form_QueryUnload(bool& cancel) override;
    void paintEvent(QPaintEvent* event) override;

    // Title and message from DialogArgs; Label1 takes the size of its lines.
    void showArgs();
    // The dialog's size from pixels, through the twips factors of the settings.
    void setSizePixels(int width, int height);
    void placeTwips(PlacementTwips place);
    PlacementInput placementInput() const;
    // cmdClose's right edge on the title bar's right edge.
    void placeCloseButton();
    // Wires a picture button the way hosts do: Enter or a left-button release runs action.
    void onAction(UCtrlQVXButton* button, std::function<void()> action);

    UCTitleBar* labFormTitle_;
    UCtrlQVXButton* cmdClose_;
    QLabel* Image1_;
    QLabel* Label1_;
    UCtrlQVXButton* Command1_;
    DialogSign sign_ = DialogSign::Warning;
};

} // namespace lokmar
