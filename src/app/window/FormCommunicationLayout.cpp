/*
 * Gives the main window one of its two shapes and then puts the title bar on it. Form_Load picks
 * the shape from optLiteModeNoDB: LayoutUtility for 1, a panel filling a window sized by the
 * settings, otherwise LayoutManager, a small status window with the panel hidden.
 * PlaceTitleBarButtons runs after either one because it measures the resized window. Positions are
 * kept in twips and converted by Twips(), with true passed for tops and heights.
 */
#include "app/window/FormCommunication.h"

#include "app/panel/UtilityConfigPanel.h"
#include "app/shell/ShellState.h"
#include "core/AppSettings.h"
#include "ui/toolkit/UCTitleBar.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <algorithm>

namespace lokmar {

void FormCommunication::LayoutManager() {
    frmUtilityUI->hide();
    frmUtilityUI->move(0, 0);
    resize(Twips(5565), Twips(2070, true));
    // The banner and the version line are laid out for the utility's width; here they end at
    // the small window's border.
    Shape1->resize(width(), Shape1->height());
    // The label shrinks to its own text, so the text must be set before this runs. The version
    // line takes the rest and keeps the label's left margin on the right: with the label at 10,
    // 200 wide, in a 370 pixel window, it starts at 210 and is 150 wide.
    Label5->resize(Label5->sizeHint().width(), Label5->height());
    const int versionLeft = Label5->x() + Label5->width();
    labVersion->setGeometry(versionLeft, labVersion->y(), width() - versionLeft - Label5->x(),
                            labVersion->height());
    Frame1->setToolTip(QStringLiteral("120"));
    Frame1->move(Twips(120), Frame1->y());
    Shape3->hide();
    Shape3->setGeometry(0, 0, width() - Shape3->lineWidth(), height());
    Shape3->show();
    const QPixmap icon = windowIcon().pixmap(32, 32);
    // setPicture takes the tray icon from these labels, so each one needs a pixmap before the tray
    // asks for it.
    for (auto* picture : Image1)
        picture->setPixmap(icon);
}

void FormCommunication::LayoutUtility() {
    frmUtilityUI->show();
    const int width = Twips(settings_.appWidthTwips);
    const int height = Twips(settings_.appHeightTwips, true);
    resize(width, height);
    // A set flag makes DocmdUtilityFirmwareUpgrade return at once, so the panel starts with it
    // cleared.
    CardInputError = false;
    Frame1->setToolTip(QStringLiteral("120"));
    Frame1->move(Twips(120), Frame1->y());
    frmUtilityUI->setGeometry(0, 0, width, height);
    // The manager's status frame lies under the panel, which covers the whole window: it must
    // neither show through the panel's Model line nor take its clicks.
    frmUtilityUI->setAutoFillBackground(true);
    Frame1->stackUnder(frmUtilityUI);
    struct FramePlace {
        int index, left, top, width, height;
    };
    // Each row names its frame by index, so the order of rows is free. Values are twips: frame 2
    // ends at 3360 + 1815 = 5175 and frame 0 begins at 5280, leaving 105 between them.
    static constexpr FramePlace kK32Frames[] = {{3, 360, 8520, 6495, 615},
                                                {2, 360, 3360, 6495, 1815},
                                                {0, 360, 5280, 6495, 1575},
                                                {1, 360, 6960, 6495, 1575}};
    for (const auto& f : kK32Frames)
        frmUtilityUI->frmUtilityK32[f.index]->setGeometry(Twips(f.left), Twips(f.top, true),
                                                          Twips(f.width), Twips(f.height, true));
    Shape1->resize(width, Shape1->height());
    shell_.words.progress.ApplyInProgress = 0;
    Shape2->hide();
    Shape2->setGeometry(0, 0, width - Shape2->lineWidth(), height);
    Shape2->show();
    auto* connection = frmUtilityUI->labUtility[16];
    // Both labels sit on the panel's bottom edge, so the panel must have its final geometry by
    // now. A panel at 0, 600 high, with a label 20 high gives a top of 580.
    const int connectionTop = frmUtilityUI->y() + frmUtilityUI->height() - connection->height();
    frmUtilityUI->labUtility[17]->move(frmUtilityUI->labUtility[17]->x(), connectionTop);
    connection->move(connection->x(), connectionTop);
    auto* status = frmUtilityUI->labUtility[5];
    status->resize(Twips(settings_.appStatusMessageWidth), status->height());
    if (settings_.optDoorSensor != 1)
        frmUtilityUI->ApplyNoDoorSensorLayout(Twips(2035, true), Twips(960, true),
                                              Twips(430, true));
    // The initialisation frame covers the whole panel and is raised last, so the controls below it
    // cannot be reached.
    if (settings_.optIntializationMode == 1) {
        frmUtilityUI->frmInitialization->setGeometry(frmUtilityUI->rect());
        frmUtilityUI->frmInitialization->show();
        frmUtilityUI->frmInitialization->raise();
        LoadModelList();
    }
}

void FormCommunication::PlaceTitleBarButtons() {
    FormTopBar->setGeometry(0, 0, width(), FormTopBar->height());
    const int right = FormTopBar->x() + FormTopBar->width();
    // The gap between the buttons is 105 twips: 7 pixels at 15 twips per pixel. The max() keeps an
    // unset scale of 0 from dividing by zero.
    cmdMin->move(right - cmdMin->width() - cmdClose->width() -
                     105 / std::max(settings_.Screen_TwipsPerPixelX, 1),
                 2);
    cmdClose->move(right - cmdMin->width(), 2);
    // The bar goes above the panel first and the buttons above the bar; in the other order the bar
    // would cover them.
    FormTopBar->raise();
    cmdMin->raise();
    cmdClose->raise();
}

} // namespace lokmar
