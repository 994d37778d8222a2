/*
 * Keeps the initialisation panel's widgets and the panel_ model in step. A handler first copies
 * the typed text and the two reset ticks into panel_, then lets the option rules or the engine
 * change that model, and at last repaints the widgets from it. Without the first copy, the repaint
 * would put old text over what the user had just typed.
 */
#include "app/manager/FormDBControl.h"

#include "app/manager/BufferViewParts.h"
#include "core/AppSettings.h"
#include "link/fieldengine/ModelDefaults.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTimer>

namespace lokmar {

using namespace bufferview;

void FormDBControl::ShowPanel() {
    for (const auto& [option, buttons] : options_) {
        // A selected value of 0 checks the first button; anything else checks the second.
        const OptionPair& pair = panel_.pair(option);
        (pair.selected == 0 ? buttons.first : buttons.second)->setChecked(true);
        buttons.first->setEnabled(pair.enabled);
        buttons.second->setEnabled(pair.enabled);
        cells_.at(SpecOf(option).cell)->setEnabled(pair.enabled);
    }
    for (const auto& [cell, box] : cells_) {
        box->setText(Q(panel_.txtPar[cell]));
    }
    for (int i = 0; i < InitPanel::MasterCardCount; ++i) {
        masterCards_[i]->setText(Q(panel_.txtMasterCard[i]));
    }
    resetCards_->setChecked(panel_.resetCards);
    resetHandleId_->setChecked(panel_.resetHandleId);
}

void FormDBControl::ReadPanelCells() {
    for (const auto& [cell, box] : cells_) {
        panel_.txtPar[cell] = S(box->text());
    }
    for (int i = 0; i < InitPanel::MasterCardCount; ++i) {
        panel_.txtMasterCard[i] = S(masterCards_[i]->text());
    }
    panel_.resetCards = resetCards_->isChecked();
    panel_.resetHandleId = resetHandleId_->isChecked();
}

void FormDBControl::OptionClick(PanelOption option, int index) {
    ReadPanelCells();
    // ReadPanelCells does not read the radio buttons, so the choice is stored here; otherwise
    // ShowPanel would check the old button again.
    panel_.pair(option).selected = index;
    // The namespace is spelled out because this method hides the free function of the same name.
    lokmar::OptionClick(panel_, option, index, true);
    ShowPanel();
}

void FormDBControl::cmbModelList_Click() {
    LoadInitialPar();
}

void FormDBControl::LoadInitialPar() {
    ReadPanelCells();
    engine_->LoadInitialPar(panel_, S(modelList_->currentText()), appPaths().SettingIniPath);
    ShowPanel();
}

bool FormDBControl::DoResetManufactoryDefault() {
    std::vector<const QLineEdit*> boxes(masterCards_.begin(), masterCards_.end());
    for (const auto& [cell, box] : cells_)
        boxes.push_back(box);
    // This check comes before ReadPanelCells, so a refusal leaves panel_ as it was and queues
    // nothing.
    if (RefuseUnrepresentable("DoResetManufactoryDefault", boxes))
        return false;
    ReadPanelCells();
    const bool queued = engine_->DoResetManufactoryDefault(panel_, S(modelList_->currentText()));
    ShowPanel();
    return queued;
}

} // namespace lokmar
