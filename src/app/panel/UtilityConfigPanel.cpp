/*
 * Builds the child widgets of the handle configuration panel at fixed pixel places and connects
 * their first signals and event filters. The constructor runs the Build functions in an order they
 * depend on: the template pictures come first because later steps copy them, and the card area
 * comes before the buttons that stand in its last row. Controls go into member arrays at the index
 * their object name carries, while Qt's parent-child tree owns them. Frames of the two layouts
 * overlap, so they cannot all be on view together.
 */
#include "app/panel/UtilityConfigPanel.h"
#include "app/panel/PanelPictures.h"
#include "app/panel/rules/PanelRules.h"
#include "app/widgets/ControlNames.h"
#include "app/widgets/PanelText.h"
#include "app/widgets/PictureButtonFactory.h"
#include "core/ErrorTrap.h"
#include "link/engine/ProgramWords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace lokmar {

namespace {

constexpr int kRowHeight = 21;
constexpr int kFieldWidth = 16; // characters of a zone, rack or name
constexpr int kCodeWidth = 6;   // digits of a passcode
// One limit for the administrator's card box and the 50 user card boxes.
constexpr int kCardNumberWidth = 8;

// The parent owns the label, so callers may keep a plain pointer or drop it. The geometry counts
// from the parent's corner, not the panel's.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, QRect geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

// The length limit also cuts text that the program sets: with a limit of 6, "1234567" is kept as
// "123456".
QLineEdit* MakeBox(QWidget* parent, const QString& name, int maxLength, QRect geometry) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaxLength(maxLength);
    box->setGeometry(geometry);
    return box;
}

QCheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& text, QRect geometry) {
    auto* check = new QCheckBox(text, parent);
    check->setObjectName(name);
    check->setGeometry(geometry);
    return check;
}

// Controls made with this frame as parent move with it, and a smaller frame clips those that reach
// past its edge.
QGroupBox* MakeFrame(QWidget* parent, const QString& name, const QString& title, QRect geometry) {
    auto* frame = new QGroupBox(title, parent);
    frame->setObjectName(name);
    frame->setGeometry(geometry);
    return frame;
}

} // namespace

// Keeps only a reference to words, so that object must outlive the panel.
UtilityConfigPanel::UtilityConfigPanel(const LinkWords& words, QWidget* parent)
    : QWidget(parent), words_(words) {
    setObjectName(QStringLiteral("frmUtilityUI"));
    // No Build function makes a label for entries 6 and 11, so they stay null and a loop over
    // labUtility has to test each pointer.
    labUtility.fill(nullptr);
    BuildPictures();
    BuildInformationFrame();
    BuildLocationFrames();
    BuildPasscodeFrames();
    BuildCardArea();
    BuildActionButtons();
    BuildInitializationFrame();
    // Starts at 2 because pictures 0 and 1 are the eyes, which stay visible; the other nine are
    // field indicators and begin hidden.
    for (int i = 2; i <= 10; ++i)
        imgShowText[i]->hide();
    // Both loops use the pointers unchecked, so every box of the two arrays must have been built
    // by now, including those that start hidden. The filter passes the boxes' events to the
    // panel's eventFilter first.
    for (auto* box : txtUtilityConfig)
        box->installEventFilter(this);
    for (auto* box : txtUtilityK32)
        box->installEventFilter(this);
    // Captions that no frame above places.
    labUtility[15] =
        MakeLabel(this, IndexedName("labUtility", 15), tr("Status:"), {24, 628, 60, 18});
    labUtility[5] = MakeLabel(this, IndexedName("labUtility", 5), QString(), {84, 628, 411, 18});
    labUtility[17] =
        MakeLabel(this, IndexedName("labUtility", 17), tr("Connection:"), {24, 660, 80, 18});
    // The connection line ends where the card area begins.
    labUtility[16] = MakeLabel(this, IndexedName("labUtility", 16), tr(" Starting components..."),
                               {104, 660, 360, 18});
}

// Makes the hidden labels whose pixmaps other controls copy. The loop index is cast to
// PanelPictureKind, so the array's order is the enum's: for example, entry 0 is the struck eye and
// entry 4 the warning.
void UtilityConfigPanel::BuildPictures() {
    for (int i = 0; i < static_cast<int>(imgShowTextTemplate.size()); ++i) {
        auto* picture = MakeLabel(this, IndexedName("imgShowTextTemplate", i), QString(), {});
        picture->setPixmap(PanelPicture(static_cast<PanelPictureKind>(i)));
        // The label was made with an empty rectangle, so it takes its size from the picture here.
        picture->adjustSize();
        picture->hide();
        imgShowTextTemplate[i] = picture;
    }
}

// Each caption stands beside a value label that starts as "Disconnected" or "-", so the frame is
// readable before any handle data is written to it.
void UtilityConfigPanel::BuildInformationFrame() {
    frmUtilityMotorMode = MakeFrame(this, QStringLiteral("frmUtilityMotorMode"),
                                    tr("Handle Information"), {24, 64, 433, 80});
    auto* f = frmUtilityMotorMode;
    labUtility[0] = MakeLabel(f, IndexedName("labUtility", 0), tr("Handle ID"), {12, 22, 90, 18});
    labUtilityHandleID =
        MakeLabel(f, QStringLiteral("labUtilityHandleID"), tr("Disconnected"), {104, 22, 320, 18});
    labUtility[1] = MakeLabel(f, IndexedName("labUtility", 1), tr("Model"), {12, 40, 90, 18});
    labHwInform[0] = MakeLabel(f, IndexedName("labHwInform", 0), tr("-"), {104, 40, 110, 18});
    labUtility[12] = MakeLabel(f, IndexedName("labUtility", 12), tr("Type"), {220, 40, 90, 18});
    labHwInform[1] = MakeLabel(f, IndexedName("labHwInform", 1), tr("-"), {312, 40, 110, 18});
    labUtility[13] =
        MakeLabel(f, IndexedName("labUtility", 13), tr("Last updated"), {12, 58, 90, 18});
    labHwInform[2] = MakeLabel(f, IndexedName("labHwInform", 2), tr("-"), {104, 58, 320, 18});
}

// Makes the location, door-sensor and card-mode frames, then connects their three check box pairs.
// The connections come last because they need all six boxes.
void UtilityConfigPanel::BuildLocationFrames() {
    // The door-sensor frame lies at the foot of the location frame, so shrinking the location
    // frame (no door sensor in use) cuts it off.
    frmUtilityUIv2 = MakeFrame(this, QStringLiteral("frmUtilityUIv2"), tr("Handle Location"),
                               {24, 150, 433, 199});
    auto* f = frmUtilityUIv2;
    labUtility[7] = MakeLabel(f, IndexedName("labUtility", 7), tr("Zone"), {12, 24, 110, 18});
    txtUtilityConfig[0] =
        MakeBox(f, IndexedName("txtUtilityConfig", 0), kFieldWidth, {130, 22, 250, kRowHeight});
    imgShowText[9] = MakeLabel(f, IndexedName("imgShowText", 9), QString(), {388, 24, 17, 17});
    labUtility[8] = MakeLabel(f, IndexedName("labUtility", 8), tr("Rack"), {12, 50, 110, 18});
    txtUtilityConfig[1] =
        MakeBox(f, IndexedName("txtUtilityConfig", 1), kFieldWidth, {130, 48, 250, kRowHeight});
    imgShowText[10] = MakeLabel(f, IndexedName("imgShowText", 10), QString(), {388, 50, 17, 17});
    labUtility[14] =
        MakeLabel(f, IndexedName("labUtility", 14), tr("Handle name"), {12, 76, 110, 18});
    txtUtilityConfig[2] =
        MakeBox(f, IndexedName("txtUtilityConfig", 2), kFieldWidth, {130, 74, 250, kRowHeight});
    // The name row starts hidden, but its box must exist all the same because the constructor
    // installs an event filter on each entry of txtUtilityConfig.
    labUtility[14]->hide();
    txtUtilityConfig[2]->hide();
    labUtility[9] =
        MakeLabel(f, IndexedName("labUtility", 9), tr("Handle location"), {12, 104, 110, 18});
    chkHP[0] = MakeCheck(f, IndexedName("chkHP", 0), tr("Front"), {130, 102, 100, 20});
    chkHP[1] = MakeCheck(f, IndexedName("chkHP", 1), tr("Rear"), {240, 102, 100, 20});

    // The place is relative to the location frame: 135 + 64 = 199, that frame's full height. A
    // location frame of 135 pixels or less therefore hides this one whole.
    frmDoorSensor =
        MakeFrame(f, QStringLiteral("frmDoorSensor"), tr("Door Sensor"), {0, 135, 433, 64});
    auto* d = frmDoorSensor;
    labUtility[10] =
        MakeLabel(d, IndexedName("labUtility", 10), tr("Door sensor detection"), {12, 20, 140, 18});
    // Index 1 is Enable and index 0 is Disable, the reverse of their order on screen, so code has
    // to go by the index and not by position.
    chkDS[1] = MakeCheck(d, IndexedName("chkDS", 1), tr("Enable"), {160, 18, 90, 20});
    chkDS[0] = MakeCheck(d, IndexedName("chkDS", 0), tr("Disable"), {260, 18, 90, 20});
    auto* warning =
        MakeLabel(d, QStringLiteral("imgDoorSensorWarning"), QString(), {12, 40, 17, 17});
    warning->setPixmap(PanelPicture(PanelPictureKind::Warning));
    labUtility[18] = MakeLabel(
        d, IndexedName("labUtility", 18),
        tr("**Ensure you have ordered door sensors and finished the installation and connection.  "
           "Otherwise, DO NOT enable door sensor as it will cause malfunction."),
        {34, 38, 392, 24});
    labUtility[18]->setWordWrap(true);
    // The wrapped text has only 24 pixels of height, so its font is reduced to 0.8 of the
    // inherited size: 9 points become 7.2. This relies on a font sized in points, since pointSizeF
    // gives -1 for one sized in pixels.
    QFont small = labUtility[18]->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    labUtility[18]->setFont(small);

    frmUtilituMasterMode = MakeFrame(this, QStringLiteral("frmUtilituMasterMode"),
                                     tr("Card Access Mode"), {24, 356, 433, 110});
    auto* m = frmUtilituMasterMode;
    chkMC[0] =
        MakeCheck(m, IndexedName("chkMC", 0), tr("Normal  ( User card only )"), {12, 22, 410, 20});
    chkMC[1] = MakeCheck(m, IndexedName("chkMC", 1),
                         tr("Dual Card Authentication  ( Administrator card + User card )"),
                         {12, 44, 410, 20});
    labUtility[3] =
        MakeLabel(m, IndexedName("labUtility", 3), tr("Administrator card no."), {12, 74, 150, 18});
    txtUtilityCardNo = MakeBox(m, QStringLiteral("txtUtilityCardNo"), kCardNumberWidth,
                               {170, 72, 150, kRowHeight});
    labUtility[2] = MakeLabel(m, IndexedName("labUtility", 2), QString(), {12, 92, 300, 16});
    imgShowText[6] = MakeLabel(m, IndexedName("imgShowText", 6), QString(), {328, 74, 17, 17});

    // stateChanged fires for changes made by the program as well as by a click, so a handler that
    // alters the other box of its pair sets off that box's handler too. Setting a box to the state
    // it already has emits nothing. The index is captured by value because the loop variable is
    // gone when the handlers run.
    for (int i = 0; i < 2; ++i) {
        connect(chkHP[i], &QCheckBox::stateChanged, this, [this, i] { chkHP_Click(i); });
        connect(chkDS[i], &QCheckBox::stateChanged, this, [this, i] { chkDS_Click(i); });
        connect(chkMC[i], &QCheckBox::stateChanged, this, [this, i] { chkMC_Click(i); });
    }
}

// Fills the four frmUtilityK32 frames: 0 and 1 take the passcodes, 2 the name, rack and calendar
// controls, 3 the firmware row. BuildPictures must have run before, as the eyes copy a template.
void UtilityConfigPanel::BuildPasscodeFrames() {
    // Geometry of the four frames is set by the window's load; these are design sizes.
    frmUtilityK32[0] = MakeFrame(this, IndexedName("frmUtilityK32", 0),
                                 tr("Admin Passcode ( Setup )"), {24, 352, 433, 105});
    frmUtilityK32[1] = MakeFrame(this, IndexedName("frmUtilityK32", 1),
                                 tr("User Passcode ( Authen. )"), {24, 464, 433, 105});
    frmUtilityK32[2] =
        MakeFrame(this, IndexedName("frmUtilityK32", 2), tr("Control Panel "), {24, 224, 433, 121});
    frmUtilityK32[3] =
        MakeFrame(this, IndexedName("frmUtilityK32", 3), QString(), {24, 568, 433, 41});

    // One passcode box: frame is its index in frmUtilityK32, box its index in txtUtilityK32, and
    // captionIndex its caption's index in labUtilityK32, or -1 for no caption. The top counts from
    // the frame's corner.
    struct CodeBoxPlace {
        int frame;
        int box;
        int captionIndex;
        const char* caption;
        int top;
        bool hidden;
    };
    // Boxes 0 and 2 take the new codes, 1 and 3 their confirmations, and 4 and 5 have no caption;
    // only 0 and 2 start visible. The row {1, 3, 3, ..., 52, true} puts box 3 into frame 1 at y 52
    // with caption 3 at y 54, both hidden.
    static const CodeBoxPlace kCodeBoxes[] = {
        {0, 0, 0, "New Admin passcode", 24, false},
        {0, 1, 1, "Confirm Admin passcode", 52, true},
        {0, 4, -1, nullptr, 80, true},
        {1, 2, 2, "New User passcode", 24, false},
        {1, 3, 3, "Confirm user passcode", 52, true},
        {1, 5, -1, nullptr, 80, true},
    };
    for (const auto& place : kCodeBoxes) {
        QWidget* frame = frmUtilityK32[place.frame];
        auto* box = MakeBox(frame, IndexedName("txtUtilityK32", place.box), kCodeWidth,
                            {170, place.top, 150, kRowHeight});
        // Masking affects the display alone; text() still returns the digits typed.
        box->setEchoMode(QLineEdit::Password);
        // The codes are masked with the letter O, as the handle's own keypad shows them.
        box->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 79; }"));
        box->setVisible(!place.hidden);
        txtUtilityK32[place.box] = box;
        // The -1 of a box without a caption must not reach the array as an index.
        if (place.captionIndex >= 0) {
            auto* caption = MakeLabel(frame, IndexedName("labUtilityK32", place.captionIndex),
                                      tr(place.caption), {12, place.top + 2, 156, 18});
            caption->setVisible(!place.hidden);
            labUtilityK32[place.captionIndex] = caption;
        }
    }
    // The loop number is both the frame and the picture: eye 0 stands in the admin frame, eye 1 in
    // the user frame.
    for (int eye = 0; eye < 2; ++eye) {
        auto* image = MakeLabel(frmUtilityK32[eye], IndexedName("imgShowText", eye), QString(),
                                {390, 22, 25, 25});
        // The struck eye goes with the masked state in which the passcode boxes start.
        image->setPixmap(imgShowTextTemplate[0]->pixmap());
        image->setProperty("Tag", QStringLiteral("0"));
        // A QLabel has no clicked signal, so the panel gets the mouse events on the eye through
        // its event filter.
        image->installEventFilter(this);
        imgShowText[eye] = image;
    }
    // Indicator n + 2 stands beside passcode box n, for n from 0 to 3: indicator 3 at y 54 goes
    // with box 1 at y 52.
    imgShowText[2] =
        MakeLabel(frmUtilityK32[0], IndexedName("imgShowText", 2), QString(), {328, 26, 17, 17});
    imgShowText[3] =
        MakeLabel(frmUtilityK32[0], IndexedName("imgShowText", 3), QString(), {328, 54, 17, 17});
    imgShowText[4] =
        MakeLabel(frmUtilityK32[1], IndexedName("imgShowText", 4), QString(), {328, 26, 17, 17});
    imgShowText[5] =
        MakeLabel(frmUtilityK32[1], IndexedName("imgShowText", 5), QString(), {328, 54, 17, 17});

    // In this frame a caption, its box and its indicator share one number: 7 for the name and 8
    // for the rack.
    auto* panel = frmUtilityK32[2];
    labUtilityK32[7] =
        MakeLabel(panel, IndexedName("labUtilityK32", 7), tr("Name"), {12, 24, 150, 18});
    txtUtilityK32[7] =
        MakeBox(panel, IndexedName("txtUtilityK32", 7), kFieldWidth, {170, 22, 200, kRowHeight});
    imgShowText[7] = MakeLabel(panel, IndexedName("imgShowText", 7), QString(), {378, 24, 17, 17});
    labUtilityK32[8] =
        MakeLabel(panel, IndexedName("labUtilityK32", 8), tr("Rack"), {12, 50, 150, 18});
    txtUtilityK32[8] =
        MakeBox(panel, IndexedName("txtUtilityK32", 8), kFieldWidth, {170, 48, 200, kRowHeight});
    imgShowText[8] = MakeLabel(panel, IndexedName("imgShowText", 8), QString(), {378, 50, 17, 17});
    // Box 6 has neither caption nor indicator and starts hidden. It still has to be made, because
    // the constructor's filter loop touches every entry of txtUtilityK32.
    txtUtilityK32[6] =
        MakeBox(panel, IndexedName("txtUtilityK32", 6), kFieldWidth, {170, 74, 200, kRowHeight});
    txtUtilityK32[6]->hide();
    labUtilityK32[4] =
        MakeLabel(panel, IndexedName("labUtilityK32", 4), tr("Calendar Sync."), {12, 92, 150, 18});
    chkUtilityK32 =
        MakeCheck(panel, QStringLiteral("chkUtilityK32"), tr("Enable"), {170, 90, 80, 20});
    // Starts empty; the tool tip tells what the text beside the check box stands for.
    labUtilityK32[5] =
        MakeLabel(panel, IndexedName("labUtilityK32", 5), QString(), {260, 92, 160, 18});
    labUtilityK32[5]->setToolTip(tr("Last Sync."));

    auto* firmware = frmUtilityK32[3];
    cmdUtilityFirmwareUpgrade = MakePictureButton(
        firmware, QStringLiteral("cmdUtilityFirmwareUpgrade"), tr("Firmware Upgrade"));
    cmdUtilityFirmwareUpgrade->setGeometry(8, 10, 120, 24);
    CmdFactoryResetDefault = MakePictureButton(firmware, QStringLiteral("CmdFactoryResetDefault"),
                                               tr("Factory Default"));
    CmdFactoryResetDefault->setGeometry(136, 10, 120, 24);
    labUtilityK32[6] = MakeLabel(firmware, IndexedName("labUtilityK32", 6),
                                 tr("Firmware ver. : ----"), {264, 14, 160, 18});
    // Of the four frames only this one is hidden here.
    firmware->hide();
}

// Makes the 50 numbered card boxes, the two card frames, the auto-assign row and the hidden
// warning beside the heading. The boxes are all made at y 0, and the LayoutCardSlots call at the
// end gives them their rows.
void UtilityConfigPanel::BuildCardArea() {
    Label3 = MakeLabel(this, QStringLiteral("Label3"), tr("Card Assignment  ( Max. 50 )"),
                       {472, 52, 180, 20});
    // Design places (twips 7080, 1200, 8055), a little higher so the auto-assign row fits under
    // the boxes; LayoutCardSlots sets the rows and the height.
    Frame3[0] = MakeFrame(this, IndexedName("Frame3", 0), QString(), {472, 76, 537, 580});
    // Lies at the same corner as Frame3[0], starts without height and is kept hidden. The card
    // boxes are children of Frame3[0] alone.
    Frame3[1] = MakeFrame(this, IndexedName("Frame3", 1), QString(), {472, 76, 537, 0});
    // The auto-assign row: its caption, then Start and Stop (BuildActionButtons).
    Frame2 = new QWidget(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(472, 658, 537, 22);
    labUtility[4] =
        MakeLabel(Frame2, IndexedName("labUtility", 4),
                  tr("Auto assign last presented [Card No.] from Handle"), {8, 2, 330, 18});
    Frame3[1]->hide();
    // Between the heading and its buttons: held cards the card rule would refuse.
    imgCardSlotWarning =
        MakeLabel(this, QStringLiteral("imgCardSlotWarning"), QString(), {656, 54, 17, 17});
    // Template 4 is the warning picture, which PanelPicture scales to at most 17 pixels a side, so
    // it fits this label.
    imgCardSlotWarning->setPixmap(imgShowTextTemplate[4]->pixmap());
    imgCardSlotWarning->hide();
    labCardSlotWarning =
        MakeLabel(this, QStringLiteral("labCardSlotWarning"), QString(), {676, 54, 116, 17});
    QFont small = labCardSlotWarning->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    labCardSlotWarning->setFont(small);
    labCardSlotWarning->hide();
    for (int i = 0; i < 50; ++i) {
        // Integer division puts slots 0 to 24 in the left column and 25 to 49 in the right, 264
        // pixels further on. Slot 25 is labelled 26, with its number at x 272 and its box at x
        // 320.
        const int column = i / 25;
        labCardNoAssignmentIndex[i] =
            MakeLabel(Frame3[0], IndexedName("labCardNoAssignmentIndex", i), QString::number(i + 1),
                      {8 + column * 264, 0, 33, kRowHeight});
        labCardNoAssignmentIndex[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        txtCardNoAssignment[i] = MakeBox(Frame3[0], IndexedName("txtCardNoAssignment", i),
                                         kCardNumberWidth, {56 + column * 264, 0, 201, kRowHeight});
    }
    // Must follow the loop, since the layout goes through all 50 slots without testing for null.
    LayoutCardSlots(kRowHeight, 3);
}

// Sets tops and heights only; x and width stay as BuildCardArea chose them. It can run again with
// other measures, as each call works out every place afresh.
void UtilityConfigPanel::LayoutCardSlots(int rowHeight, int rowGap) {
    for (int i = 0; i < 50; ++i) {
        // The remainder is the row within a column: with rows 21 high and 3 apart, slot 30 is in
        // row 5 and its top is 5 * 24 = 120.
        const int top = (i % 25) * (rowHeight + rowGap);
        // Both pointers are cast to QWidget* because the list needs a single element type.
        for (QWidget* w : {static_cast<QWidget*>(labCardNoAssignmentIndex[i]),
                           static_cast<QWidget*>(txtCardNoAssignment[i])}) {
            w->setGeometry(w->x(), top, w->width(), rowHeight);
            // A slot that was hidden on its own comes back with each new layout.
            w->show();
        }
    }
    // Slot 49 is in the lowest row, so its label, placed just above, gives the frame's height: 576
    // + 21 + 8 = 605 for rows 21 high and 3 apart.
    const QLabel* last = labCardNoAssignmentIndex[49];
    const int height = last->y() + last->height() + 8; // 120 twips below the last row
    for (auto* frame : Frame3)
        frame->resize(frame->width(), height);
    Frame3[1]->hide();
    // The auto-assign row follows the frame's lower edge: with a height of 605 it goes to y 76 +
    // 605 + 1 = 682. Frame2 must therefore exist before the first layout.
    Frame2->move(Frame2->x(), Frame3[0]->y() + height + 1);
}

// Makes nine buttons from one table. BuildCardArea must have run, because Start and Stop become
// children of Frame2.
void UtilityConfigPanel::BuildActionButtons() {
    struct ButtonPlace {
        QWidget* parent;
        // Address of the panel member that receives the finished button.
        QWidget** slot;
        const char* name;
        const char* caption;
        QRect geometry;
    };
    Frame4 = new QWidget(this);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    Frame4->setGeometry(24, 590, 433, 30);
    // The table copies the value of Frame4, so the frame has to be made first. It is not static,
    // since it holds pointers into this one panel. Apply ends at 333 + 100 = 433, the frame's full
    // width.
    const ButtonPlace places[] = {
        {Frame4, &cmdLoadConf, "cmdLoadConf", "Import", {0, 2, 100, 26}},
        {Frame4, &cmdSaveConf, "cmdSaveConf", "Export", {108, 2, 100, 26}},
        {Frame4, &cmdUtilityCancel, "cmdUtilityCancel", "Cancel", {225, 2, 100, 26}},
        {Frame4, &cmdUtilityApply, "cmdUtilityApply", "Apply", {333, 2, 100, 26}},
        // The card area's buttons share the row of its heading, right-aligned; Start and Stop
        // stand in the auto-assign row beside their caption.
        {this, &cmdEditMode, "cmdEditMode", "Card Edit", {796, 50, 66, 24}},
        {this, &cmdCompleteEditCardSlot, "cmdCompleteEditCardSlot", "Complete", {866, 50, 66, 24}},
        {this, &cmdClear, "cmdClear", "Delete", {936, 50, 66, 24}},
        {Frame2, &cmdStartAutoAdd, "cmdStartAutoAdd", "Start", {394, 0, 66, 22}},
        {Frame2, &cmdStopAutoAdd, "cmdStopAutoAdd", "Stop", {464, 0, 66, 22}},
    };
    for (const auto& place : places) {
        *place.slot = MakePictureButton(place.parent, QLatin1String(place.name), tr(place.caption));
        (*place.slot)->setGeometry(place.geometry);
    }
}

// The frame gets an empty rectangle here and stays hidden, so it needs a geometry before it is
// shown.
void UtilityConfigPanel::BuildInitializationFrame() {
    frmInitialization = MakeFrame(this, QStringLiteral("frmInitialization"), QString(), {});
    // No member keeps this label; it is reached only through its parent or its object name.
    MakeLabel(frmInitialization, QStringLiteral("labModelList"), tr("Model"), {24, 40, 80, 20});
    cmbModelList = new QComboBox(frmInitialization);
    cmbModelList->setObjectName(QStringLiteral("cmbModelList"));
    cmbModelList->setGeometry(110, 38, 300, 24);
    // The wider face: the caption does not fit the standard one.
    cmdInitialization = MakePictureButton(frmInitialization, QStringLiteral("cmdInitialization"),
                                          tr("Initialization Now"), 1);
    cmdInitialization->setGeometry(110, 80, 160, 28);
    frmInitialization->hide();
    // currentIndexChanged also fires when the program changes the list, for instance when the
    // first entry goes into an empty box, so the signal does not prove a click. Emptying the list
    // reports -1, which is held back so that receivers get only valid zero-based positions.
    connect(cmbModelList, &QComboBox::currentIndexChanged, this, [this](int position) {
        if (position >= 0)
            emit cmbModelListClicked(position);
    });
}

} // namespace lokmar
