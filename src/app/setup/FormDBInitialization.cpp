/*
 * Draws a four-page database set-up dialog and carries its input to and from a
 * DBInitializationWizard, which decides what happens next. The constructor builds every control
 * first, then the wizard, then calls Draw. A press of Next checks the boxes, copies them into the
 * wizard's fields, runs the wizard's step and draws the resulting screen; Back does the same
 * without the check. Draw writes the wizard's fields back into the boxes, so input not copied
 * beforehand is lost. The wizard can call back into the window during a step, and events handled
 * then may ask for it to close.
 */
#include "app/setup/FormDBInitialization.h"

#include "app/shell/MessageBox.h"
#include "app/shell/ProblemReport.h"
#include "app/widgets/ControlNames.h"
#include "app/widgets/PanelText.h"
#include "app/widgets/PictureButtonFactory.h"
#include "core/AppSettings.h"
#include "core/ErrorTrap.h"
#include "ui/forms/FormState.h"
#include "ui/forms/Forms.h"
#include "ui/toolkit/Toolkit.h"
#include "ui/toolkit/UCTitleBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <cmath>

namespace lokmar {

namespace {

// Sizes and positions down to kStatusTop are in twips and go through X or Y before they reach a
// widget.
constexpr int kFormWidth = 6975;
constexpr int kFormHeight = 4425;
constexpr int kPageLeft = 120;
constexpr int kPageTop = 720;
constexpr int kPageWidth = 6735;
constexpr int kPageHeight = 2640;
constexpr int kLabelLeft = 480;
constexpr int kBoxLeft = 2280;
constexpr int kBoxWidth = 2640;
constexpr int kRowHeight = 315;
constexpr int kBlockHeight = 1335;
constexpr int kButtonTop = 3840;
constexpr int kStatusTop = 3480;

// Widens each byte to the character of the same code, the Latin-1 counterpart to the Bytes calls
// that read the boxes.
QString Text(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

// Page 0's rows: label, box, initial tooltip.
struct ConnectionRow {
    const char* label;
    const char* box;
    const char* tooltip;
};

// The order of these rows is shared with the box arrays in BuildPage0 and SentBoxes. A row moved
// here alone would put a label and object name on the wrong box.
constexpr ConnectionRow kConnectionRows[] = {
    {"Host", "txtDBhost",
     "Host name or IP address of the database server (default is \"localhost\")"},
    {"Port", "txtDBport", "Database connection port (default is \"5432\")"},
    {"Maintenance DB", "txtDBname",
     "Database name for maintenance connection (default is \"postgres\")"},
    {"User name", "txtDBusername",
     "USer name for maintenance connection (default is \"postgres\")"},
    {"Password", "txtDBpassword", "Password for the maintenance connection"},
    {"Database driver", "txtDBdriver",
     "Database connection driver (default is \"{PostgreSQL UNICODE}\")"},
};

// Page 1's rows inside Frame7: the labels of txtNewDB(0)-(2).
constexpr const char* kRoleLabels[] = {"Database name", "User name", "Password"};

} // namespace

FormDBInitialization::FormDBInitialization() : DialogForm(FormStateIndex::FormDBInitialization) {
    setObjectName(QStringLiteral("FormDBInitialization"));
    setWindowTitle(QStringLiteral("Database Initialization"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFont(QFont(QStringLiteral("Verdana"), 8));
    setFixedSize(X(kFormWidth), Y(kFormHeight));

    DBinTitleBar = new UCTitleBar(this);
    DBinTitleBar->setObjectName(QStringLiteral("DBinTitleBar"));
    DBinTitleBar->resize(width(), DBinTitleBar->height());
    DBinTitleBar->SetParentForm(this);
    cmdDBinClose = MakePictureButton(this, QStringLiteral("cmdDBinClose"), QString(), 3);

    // All four pages occupy the same rectangle and Draw shows the one whose index equals the
    // screen's page number. Object names count from 1, so page 0 is Frame1.
    for (int page = 0; page < 4; ++page) {
        Frame[page] = new QFrame(this);
        Frame[page]->setObjectName(QStringLiteral("Frame%1").arg(page + 1));
        Frame[page]->setFrameShape(QFrame::NoFrame);
        Frame[page]->setGeometry(X(kPageLeft), Y(kPageTop), X(kPageWidth), Y(kPageHeight));
    }
    BuildPage0();
    BuildPage1();
    BuildPage2();
    BuildPage3();

    labStatus = new QLabel(this);
    labStatus->setObjectName(QStringLiteral("labStatus"));
    labStatus->setAlignment(Qt::AlignCenter);
    labStatus->setWordWrap(true);
    cmdBack = MakePictureButton(this, QStringLiteral("cmdBack"), QStringLiteral("Back"), 0);
    cmdNext = MakePictureButton(this, QStringLiteral("cmdNext"), QStringLiteral("Next"), 0);
    cmdClose = MakePictureButton(this, QStringLiteral("cmdClose"), QStringLiteral("Close"), 0);
    // Each button is 1080 wide, so Back ends at 3960 and Next starts 240 further on, at 4200.
    // PlaceStatus later changes only the vertical position.
    const int buttonLefts[] = {2880, 4200, 5520};
    QWidget* buttons[] = {cmdBack, cmdNext, cmdClose};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->setGeometry(X(buttonLefts[i]), Y(kButtonTop), X(1080), Y(300));
    }
    OnPictureButtonAction(cmdNext, [this] { WizardNext(); });
    OnPictureButtonAction(cmdBack, [this] { WizardBack(); });
    OnPictureButtonAction(cmdClose, [this] { Forms::collection().unload(this); });
    OnPictureButtonAction(cmdDBinClose, [this] { CloseWizard(); });

    // Form_Load.
    FormState()(FormStateIndex::FormDBInitialization) = FormLoaded;
    // Needs the title bar at its full width, set above, to land flush with the right edge.
    cmdDBinClose->move(DBinTitleBar->x() + DBinTitleBar->width() - cmdDBinClose->width(),
                       DBinTitleBar->y());
    cmdDBinClose->raise();
    // Comes after all controls because the wizard receives this window as its host and Refresh
    // would draw into them. Draw in turn reads wizard_, so it cannot run earlier; it gives the
    // boxes, captions and status line their first contents.
    wizard_ = std::make_unique<DBInitializationWizard>(*this, appPaths(), "localhost");
    Draw();
}

FormDBInitialization::~FormDBInitialization() = default;

// Rounds each value on its own, so sums of converted values can differ by a pixel from a converted
// sum. At 12 twips per pixel, X(315) + X(315) is 26 + 26 = 52, while X(630) is 53.
int FormDBInitialization::X(int twips) const {
    return static_cast<int>(std::lround(TwipsToPixelsX(twips)));
}

// Kept apart from X because a screen's horizontal and vertical resolution may differ; heights and
// tops belong here.
int FormDBInitialization::Y(int twips) const {
    return static_cast<int>(std::lround(TwipsToPixelsY(twips)));
}

void FormDBInitialization::BuildPage0() {
    // Holds the addresses of the member pointers, so the loop below sets the members themselves.
    // They are null until it has run, which is why the password and driver settings follow it.
    QLineEdit** boxes[] = {&txtDBhost,     &txtDBport,     &txtDBname,
                           &txtDBusername, &txtDBpassword, &txtDBdriver};
    int top = 120;
    for (std::size_t row = 0; row < std::size(kConnectionRows); ++row, top += 360) {
        auto* label = new QLabel(QString::fromLatin1(kConnectionRows[row].label), Frame[0]);
        label->setGeometry(X(kLabelLeft), Y(top), X(kBoxLeft - kLabelLeft), Y(kRowHeight));
        auto* box = new QLineEdit(Frame[0]);
        box->setObjectName(QString::fromLatin1(kConnectionRows[row].box));
        box->setToolTip(QString::fromLatin1(kConnectionRows[row].tooltip));
        box->setGeometry(X(kBoxLeft), Y(top), X(kBoxWidth), Y(kRowHeight));
        *boxes[row] = box;
    }
    txtDBpassword->setEchoMode(QLineEdit::Password);
    // The driver can be seen but not typed over; TakeFields still reads it, so the value makes the
    // round trip to the wizard.
    txtDBdriver->setEnabled(false);
    chkShowPass = new QCheckBox(QStringLiteral("Show password"), Frame[0]);
    chkShowPass->setObjectName(QStringLiteral("chkShowPass"));
    // 1560 is the top of the password row: 120 + 4 * 360. Adding or moving a row above it means
    // changing this number too.
    chkShowPass->setGeometry(X(kBoxLeft + kBoxWidth + 60), Y(1560), X(1740), Y(kRowHeight));
    // The echo mode changes only what is displayed; text() returns the real password either way.
    connect(chkShowPass, &QCheckBox::toggled, this, [this](bool ticked) {
        txtDBpassword->setEchoMode(ticked ? QLineEdit::Normal : QLineEdit::Password);
    });
}

void FormDBInitialization::BuildPage1() {
    const char* choices[] = {"Select from existing database server", "Create a new database."};
    for (int i = 0; i < 2; ++i) {
        Option2[i] = new QRadioButton(QString::fromLatin1(choices[i]), Frame[1]);
        Option2[i]->setObjectName(IndexedName("Option2", i));
        Option2[i]->setGeometry(X(kLabelLeft), Y(i == 0 ? 240 : 720), X(5000), Y(kRowHeight));
        // The clicked signal comes from the user's press, not from setChecked, so ShowFields has
        // to call Option2_Click itself.
        connect(Option2[i], &QRadioButton::clicked, this, [this] { Option2_Click(); });
    }
    Frame7 = new QFrame(Frame[1]);
    Frame7->setObjectName(QStringLiteral("Frame7"));
    Frame7->setGeometry(0, Y(1080), X(kPageWidth), Y(kBlockHeight));
    const char* tooltips[] = {"", "User name for the database connection",
                              "Password for the database connection"};
    for (int row = 0; row < 3; ++row) {
        const int top = 120 + row * 400;
        auto* label = new QLabel(QString::fromLatin1(kRoleLabels[row]), Frame7);
        label->setGeometry(X(kLabelLeft), Y(top), X(kBoxLeft - kLabelLeft), Y(kRowHeight));
        txtNewDB[row] = new QLineEdit(Frame7);
        txtNewDB[row]->setObjectName(IndexedName("txtNewDB", row));
        txtNewDB[row]->setToolTip(QString::fromLatin1(tooltips[row]));
        txtNewDB[row]->setGeometry(X(kBoxLeft), Y(top), X(kBoxWidth), Y(kRowHeight));
    }
    // The role's password is masked like the maintenance password, with its own way to show it.
    txtNewDB[2]->setEchoMode(QLineEdit::Password);
    chkShowRolePass = new QCheckBox(QStringLiteral("Show password"), Frame7);
    chkShowRolePass->setObjectName(QStringLiteral("chkShowRolePass"));
    chkShowRolePass->setGeometry(X(kBoxLeft + kBoxWidth + 60), txtNewDB[2]->y(), X(1740),
                                 Y(kRowHeight));
    connect(chkShowRolePass, &QCheckBox::toggled, this, [this](bool ticked) {
        txtNewDB[2]->setEchoMode(ticked ? QLineEdit::Normal : QLineEdit::Password);
    });
    Combo1 = new QComboBox(Frame7);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(false);
    Combo1->setToolTip(QStringLiteral("Database name for  the Vorlane Manager."));
    // The list lies exactly over the database name box, so the loop must have placed that box
    // first. Option2_Click shows one of the two and hides the other.
    Combo1->setGeometry(txtNewDB[0]->geometry());
    Combo1->hide();
}

void FormDBInitialization::BuildPage2() {
    const char* choices[] = {"Initialize the database with default data.",
                             "Import and use the existing data in the database."};
    for (int i = 0; i < 2; ++i) {
        // Radio buttons exclude each other among siblings. With Frame[2] as parent, this pair
        // stays independent of the Option2 pair in Frame[1].
        Option1[i] = new QRadioButton(QString::fromLatin1(choices[i]), Frame[2]);
        Option1[i]->setObjectName(IndexedName("Option1", i));
        Option1[i]->setGeometry(X(kLabelLeft), Y(240 + i * 480), X(6000), Y(kRowHeight));
    }
}

void FormDBInitialization::BuildPage3() {
    // Only entries 3 and 4 are created; 0 to 2 stay null, so a loop over the whole array must not
    // dereference them. Draw sizes the labels once they have text.
    for (int i = 3; i <= 4; ++i) {
        labNewDB[i] = new QLabel(Frame[3]);
        labNewDB[i]->setObjectName(IndexedName("labNewDB", i));
        labNewDB[i]->move(X(kLabelLeft), Y(i == 3 ? 120 : 480));
    }
}

// Page 1 for the chosen kind of database: the list for an existing one, the box for a new one.
void FormDBInitialization::Option2_Click() {
    // The block of boxes moves up under the first choice and the second choice goes below it: 600
    // + 1335 puts it at 1935 twips, inside the page's 2640.
    if (Option2[0]->isChecked()) {
        Frame7->move(Frame7->x(), Y(600));
        txtNewDB[0]->hide();
        Combo1->show();
        Option2[1]->move(Option2[1]->x(), Frame7->y() + Frame7->height());
    }
    // The second choice returns to just under the first before the block goes back to 1080, so
    // they do not overlap.
    if (Option2[1]->isChecked()) {
        Option2[1]->move(Option2[1]->x(), Option2[0]->y() + Option2[0]->height());
        Frame7->move(Frame7->x(), Y(1080));
        txtNewDB[0]->show();
        Combo1->hide();
    }
}

// Overwrites the wizard's copy with what the controls hold now. It must run before a wizard step,
// since the Draw after that step refills the controls from the same fields.
void FormDBInitialization::TakeFields() {
    WizardFields& f = wizard_->fields();
    // The initialiser goes by position: host, database name, user, password, port, driver. This is
    // not the order on the page, and as the boxes all yield strings, a swap would compile
    // unnoticed.
    f.maintenance = {Bytes(txtDBhost->text()),     Bytes(txtDBname->text()),
                     Bytes(txtDBusername->text()), Bytes(txtDBpassword->text()),
                     Bytes(txtDBport->text()),     Bytes(txtDBdriver->text())};
    f.useExisting = Option2[0]->isChecked();
    // An empty list gives -1, which ShowFields can pass back to setCurrentIndex as "nothing
    // selected".
    f.databaseIndex = Combo1->currentIndex();
    f.databaseName = Bytes(txtNewDB[0]->text());
    f.roleUser = Bytes(txtNewDB[1]->text());
    f.rolePassword = Bytes(txtNewDB[2]->text());
    f.defaultData = Option1[0]->isChecked();
}

void FormDBInitialization::ShowFields() {
    const WizardFields& f = wizard_->fields();
    txtDBhost->setText(Text(f.maintenance.host));
    txtDBport->setText(Text(f.maintenance.port));
    txtDBname->setText(Text(f.maintenance.databaseName));
    txtDBusername->setText(Text(f.maintenance.userName));
    txtDBpassword->setText(Text(f.maintenance.password));
    txtDBdriver->setText(Text(f.maintenance.driver));
    Option2[0]->setEnabled(f.existingEnabled);
    // Checks the chosen button and lets exclusivity clear its sibling; an exclusive group does not
    // let its checked button be cleared directly.
    Option2[f.useExisting ? 0 : 1]->setChecked(true);
    Combo1->clear();
    for (const auto& name : f.databases) {
        Combo1->addItem(Text(name));
    }
    // Set after the list is filled, because clear drops the selection and the first item added to
    // an empty list becomes current.
    Combo1->setCurrentIndex(f.databaseIndex);
    txtNewDB[0]->setText(Text(f.databaseName));
    txtNewDB[1]->setText(Text(f.roleUser));
    txtNewDB[2]->setText(Text(f.rolePassword));
    Option1[f.defaultData ? 0 : 1]->setChecked(true);
    // Brings the layout of page 1 in line with the choice just set, including on the first Draw,
    // where it replaces the positions given in BuildPage1.
    Option2_Click();
}

// Lets the changes be painted while a wizard step is still running. Handling events also lets a
// close request in, which Form_QueryUnload and the check in WizardNext deal with.
void FormDBInitialization::Refresh() {
    Draw();
    QCoreApplication::processEvents();
}

void FormDBInitialization::Draw() {
    const WizardScreen& s = wizard_->screen();
    for (int page = 0; page < 4; ++page) {
        Frame[page]->setVisible(page == s.page);
    }
    DBinTitleBar->SetCaption(Text(s.title));
    DBinTitleBar->SetEnabled(s.titleEnabled);
    labStatus->setText(Text(s.status));
    labStatus->setStyleSheet(s.statusError ? QStringLiteral("color: rgb(255, 0, 0);")
                                           : QStringLiteral("color: black;"));
    // Must follow setText, as the height is worked out from the new text.
    PlaceStatus();
    const std::pair<QWidget*, WizardButton> buttons[] = {
        {cmdBack, s.back}, {cmdNext, s.next}, {cmdClose, s.close}};
    for (const auto& [button, state] : buttons) {
        button->setEnabled(state.enabled);
        button->setVisible(state.visible);
    }
    SetButtonCaption(cmdNext, Text(s.nextCaption));
    labNewDB[3]->setText(Text(s.stepsHeading));
    labNewDB[3]->adjustSize();
    QString steps = Text(s.steps);
    // Turns the carriage return and line feed pairs into single line feeds before the label is
    // sized to its lines.
    labNewDB[4]->setText(steps.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    labNewDB[4]->adjustSize();
    ShowFields();
}

// The status line wraps inside the window, and the window grows downwards when a long error
// needs more lines than the room above the buttons: no part of a message is ever cut.
void FormDBInitialization::PlaceStatus() {
    const int margin = X(kPageLeft);
    const int statusWidth = width() - 2 * margin;
    // With 15 twips per pixel the status starts at 232. A text 60 pixels high puts the buttons at
    // 232 + 60 + 4 = 296 and makes the window 296 + 39 = 335 high.
    const int statusHeight = std::max(labStatus->heightForWidth(statusWidth), Y(kRowHeight));
    labStatus->setGeometry(margin, Y(kStatusTop), statusWidth, statusHeight);
    const int buttonsTop = std::max(Y(kButtonTop), labStatus->y() + statusHeight + Y(60));
    for (QWidget* button : {cmdBack, cmdNext, cmdClose})
        button->move(button->x(), buttonsTop);
    // Worked out from the constants and the current text, not from the present height, so the
    // window shrinks again when a shorter status follows.
    setFixedSize(width(), std::max(Y(kFormHeight), buttonsTop + Y(kFormHeight - kButtonTop)));
}

void FormDBInitialization::WizardNext() {
    // The check comes before TakeFields, so a refused press leaves the wizard's fields and page
    // untouched.
    if (!cmdNext->isEnabled() || RefuseUnrepresentable())
        return;
    TakeFields();
    wizard_->WizardNext();
    // The step may have handled events or unloaded the window, so no member is touched until the
    // form is known to be loaded still.
    if (!Forms::collection().isLoaded(this))
        return;
    Draw();
    // Carries out a close that Form_QueryUnload put off while the wizard was applying.
    if (closeAfterApply_)
        Forms::collection().unload(this);
}

// The boxes a Next from the shown page sends on, with their labels: page 0's from page 0, both
// pages' from page 1 on. A box its page hides (the new name beside the list) is not sent.
std::vector<std::pair<const QLineEdit*, const char*>> FormDBInitialization::SentBoxes() const {
    const QLineEdit* connection[] = {txtDBhost,     txtDBport,     txtDBname,
                                     txtDBusername, txtDBpassword, txtDBdriver};
    std::vector<std::pair<const QLineEdit*, const char*>> boxes;
    for (std::size_t row = 0; row < std::size(connection); ++row)
        boxes.emplace_back(connection[row], kConnectionRows[row].label);
    // Page 0 yields six boxes. From page 1 on there are eight with an existing database, where the
    // name box is hidden, and nine with a new one.
    if (wizard_->screen().page >= 1) {
        for (std::size_t row = 0; row < txtNewDB.size(); ++row) {
            // isHidden reports the box's own state. isVisible would also be false when the page
            // around it is hidden, and would drop the page 1 boxes once page 2 is shown.
            if (!txtNewDB[row]->isHidden())
                boxes.emplace_back(txtNewDB[row], kRoleLabels[row]);
        }
    }
    return boxes;
}

// A character outside Latin-1 has no byte: a login, name or password holding one would reach the
// server as another text, so Next goes nowhere and the status line names the box. Logged.
bool FormDBInitialization::RefuseUnrepresentable() {
    for (const auto& [box, label] : SentBoxes()) {
        // Tests the result of Bytes, the conversion TakeFields uses, so what is checked is what
        // would be handed on.
        if (Bytes(box->text()).find(kUnrepresentable) == std::string::npos)
            continue;
        // Written straight to the label and not to the wizard's screen, so the next Draw replaces
        // it. Only the first offending box is named.
        labStatus->setText(QStringLiteral("Error : %1 holds a character outside Latin-1, which "
                                          "cannot be sent to the database server!")
                               .arg(QString::fromLatin1(label)));
        labStatus->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
        PlaceStatus();
        // The log gives the object name because "User name" and "Password" label boxes on both
        // pages.
        TrapError("FormDBInitialization", "WizardNextError",
                  box->objectName().toStdString() +
                      " holds a character outside Latin-1; nothing was sent to the database "
                      "server");
        return true;
    }
    return false;
}

void FormDBInitialization::WizardBack() {
    if (!cmdBack->isEnabled())
        return;
    // Keeps what was typed on the page being left; otherwise Draw would put the older values back.
    TakeFields();
    wizard_->WizardBack();
    Draw();
}

// Every way out unloads the default instance, so the next opening always starts afresh.
void FormDBInitialization::CloseWizard() {
    Forms::collection().unload(this);
}

void FormDBInitialization::ShowMessage(const std::string& text) {
    ShowMessageBox(Text(text));
}

void FormDBInitialization::ReportProblem(const std::string& text) {
    // The qualifier selects the free function; the plain name would find this one-argument member
    // instead.
    lokmar::ReportProblem("FormDBInitialization", "WizardApplyError", text);
}

void FormDBInitialization::ProcessEvents() {
    QCoreApplication::processEvents();
}

void FormDBInitialization::Unload() {
    Forms::collection().unload(this);
}

void FormDBInitialization::Form_QueryUnload(bool& cancel) {
    // Apply runs to its end; a close asked for meanwhile follows it.
    if (wizard_ && wizard_->Applying()) {
        // Refuses the close for now and remembers it. wizard_ is tested first because it is null
        // until the constructor creates it.
        closeAfterApply_ = true;
        cancel = true;
        return;
    }
    // Reached only when the close is not refused here, so a postponed close leaves the state at
    // FormLoaded.
    FormState()(FormStateIndex::FormDBInitialization) = FormClosing;
}

void FormDBInitialization::Form_Unload() {
    FormState()(FormStateIndex::FormDBInitialization) = FormUnloaded;
}

} // namespace lokmar
