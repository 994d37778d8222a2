#pragma once

#include "ui/forms/Form.h"

#include <array>

namespace lokmar {

class UCTitleBar;
class UCtrlQVXButton;

// The design sample panel shown by the buffer view's test button: a title bar, nine picture
// buttons and display-only copies of the model-specific controls of the configuration panel.
// Only UCtrlQVXButton2 and UCtrlQVXButton7 react: their Click unloads the panel.
class Form1 : public Form {
    Q_OBJECT
public:
    Form1();

    UCTitleBar* UCTitleBar1() const { return titleBar_; }
    // Buttons 1 to 9 by their number.
    UCtrlQVXButton* button(int number) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UCTitleBar* titleBar_;
    std::array<UCtrlQVXButton*, 9> buttons_{};
};

} // namespace lokmar
