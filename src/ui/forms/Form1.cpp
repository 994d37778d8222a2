/*
 * Builds a fixed-size panel of sample controls: a title bar, a framed block of read-only rows and
 * nine buttons taken from a table. The constructor does nearly all the work, and the helpers
 * create child widgets that their Qt parent frees. Buttons are numbered from 1 in object names and
 * in button(), but stored from 0. Of the buttons only 2 and 7 are connected, and both unload the
 * form through the collection.
 */
#include "ui/forms/Form1.h"

#include "ui/forms/Forms.h"
#include "ui/toolkit/FaceImages.h"
#include "ui/toolkit/ImageCatalog.h"
#include "ui/toolkit/Toolkit.h"
#include "ui/toolkit/UCTitleBar.h"
#include "ui/toolkit/UCtrlQVXButton.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace lokmar {
namespace {

// An entry's index plus one is its button number, so reordering the table changes the object names
// and which buttons unload the form.
struct ButtonDesign {
    short style;
    const char* caption;
    // Pixels within the form; -1 marks the title bar buttons, whose position depends on their
    // widths and is set after the loop.
    int left;
    int top;
};

// Buttons 1 to 9; number 7 is the close sign at the title bar's right end.
constexpr std::array<ButtonDesign, 9> Buttons{{
    {0, "Apply", 16, 252},
    {1, "Close Panel", 296, 252},
    {6, "Clear", 98, 252},
    {2, "", 166, 252},
    {5, "", 194, 252},
    {8, "", 222, 252},
    {3, "", -1, 0},
    {4, "", -1, 0},
    {9, "", 250, 252},
}};

// The path is passed with its length, so the view need not end in a null character. The label
// belongs to parent, and callers may ignore the result.
QLabel* picture(QWidget* parent, std::string_view relative, images::Size size, int x, int y) {
    auto* label = new QLabel(parent);
    label->setPixmap(LoadPicture(
        ImagePath(QString::fromLatin1(relative.data(), static_cast<int>(relative.size()))),
        QSize(size.width, size.height), images::FaceNormal));
    label->setGeometry(x, y, size.width, size.height);
    return label;
}

// One display-only row of the model-specific panel: caption, box, indicator.
void displayRow(QWidget* frame, int row, const QString& caption, const QString& value, bool masked,
                std::string_view indicator) {
    // Rows are 30 pixels apart: row 2 has its box at 84 and its caption at 87, three lower to line
    // up with the text.
    const int top = 24 + row * 30;
    auto* label = new QLabel(caption, frame);
    label->setGeometry(12, top + 3, 110, 18);
    auto* box = new QLineEdit(value, frame);
    box->setReadOnly(true);
    box->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    box->setGeometry(124, top, 170, 24);
    // Only rows with a masked value get the eye picture.
    if (masked) {
        picture(frame, images::EyeHidden, images::EyeSize, 300, top);
    }
    picture(frame, indicator, images::MarkSize, 330, top + 4);
}

} // namespace

Form1::Form1() : titleBar_(new UCTitleBar(this)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFont(QFont(QStringLiteral("Verdana"), 8));
    setAutoFillBackground(true);
    setFixedSize(400, 290);

    titleBar_->setObjectName(QStringLiteral("UCTitleBar1"));
    titleBar_->SetCaption(QStringLiteral("Form1"));
    // Uses the form's width, so it comes after setFixedSize.
    titleBar_->resize(width(), titleBar_->height());

    auto* frame = new QGroupBox(QStringLiteral("Model 9-11"), this);
    frame->setObjectName(QStringLiteral("frmUtilityUIv2"));
    frame->setGeometry(16, 36, 368, 200);
    displayRow(frame, 0, QStringLiteral("Name:"), QStringLiteral("Rack door A"), false,
               images::Tick);
    displayRow(frame, 1, QStringLiteral("Rack:"), QStringLiteral("R-07"), false, images::Tick);
    displayRow(frame, 2, QStringLiteral("Admin code:"), QStringLiteral("123456"), true,
               images::Tick);
    displayRow(frame, 3, QStringLiteral("User code:"), QStringLiteral("12"), true, images::Cross);
    // Takes the place of a fifth row: 24 + 4 * 30 = 144, one step below row 3 at 114.
    picture(frame, images::EyeShown, images::EyeSize, 300, 24 + 4 * 30);
    auto* hint = new QLabel(QStringLiteral("Codes shown:"), frame);
    hint->setGeometry(124, 24 + 4 * 30 + 4, 170, 18);

    for (std::size_t i = 0; i < Buttons.size(); ++i) {
        const auto& design = Buttons[i];
        auto* button = new UCtrlQVXButton(this);
        // Gives the names UCtrlQVXButton1 to UCtrlQVXButton9.
        button->setObjectName(QStringLiteral("UCtrlQVXButton%1").arg(i + 1));
        button->SetButtonStyleSet(design.style);
        button->SetCaption(QString::fromLatin1(design.caption));
        button->move(design.left, design.top);
        buttons_[i] = button;
    }
    // The close and minimise signs sit at the right end of the title bar.
    buttons_[6]->move(width() - buttons_[6]->width(), 0);
    // Button 8 goes directly left of button 7. If both were 24 wide, they would stand at 352 and
    // 376 in the 400 pixel form.
    buttons_[7]->move(width() - buttons_[6]->width() - buttons_[7]->width(), 0);

    // Runs after the loop because button() reads the filled array. Unloading from within a click
    // works because Qt defers the deletion of a widget that is deleted on close, so the button
    // outlives its own signal.
    for (int number : {2, 7}) {
        connect(button(number), &UCtrlQVXButton::Click, this,
                [this] { Forms::collection().unload(this); });
    }
}

void Form1::paintEvent(QPaintEvent* /*event*/) {
    DrawWindowOutline(*this);
}

// Valid numbers are 1 to 9. Zero becomes a huge index after the cast, and at() throws
// std::out_of_range for it as for 10.
UCtrlQVXButton* Form1::button(int number) const {
    return buttons_.at(static_cast<std::size_t>(number - 1));
}

} // namespace lokmar
