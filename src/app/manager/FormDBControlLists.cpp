/*
 * Fills the buffer view's lists and boxes from the handle's words, the settings and the model
 * table, and answers the clicks on them. Label, value and card lists are addressed by row number,
 * so the lists must be built before single rows can be written. The raw data tick shapes both
 * labels and values, which is why changing it rebuilds everything. BufferViewProxy passes calls
 * from outside on to the program's default form.
 */
#include "app/manager/FormDBControl.h"

#include "app/manager/BufferViewParts.h"
#include "core/AppSettings.h"
#include "db/DBConnectFile.h"
#include "db/DBConnectSettings.h"
#include "link/fieldengine/BufferViewRows.h"
#include "link/fieldengine/ModelDefaults.h"
#include "link/fieldengine/TrafficExport.h"
#include "ui/forms/Forms.h"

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

namespace {

void SetRows(QListWidget* list, const std::vector<std::string>& rows) {
    list->clear();
    for (const std::string& row : rows) {
        list->addItem(Q(row));
    }
}

} // namespace

// Run this before ShowFieldValues: setValueRow changes only items that exist, and this method
// creates them. It also replaces the values on show with the rows of EmptyValueRows.
void FormDBControl::LoadDLX4StandaloneHandleCfg() {
    const ValueRows labels = LabelRows(rawDataTicked());
    SetRows(labelList_, {labels.begin(), labels.end()});
    const ValueRows values = EmptyValueRows();
    SetRows(valueList_, {values.begin(), values.end()});
    InitCardSlotList();
}

void FormDBControl::InitCardSlotList() {
    SetRows(cardList_, InitCardSlotRows(appSettings().MaxCardAddress));
}

void FormDBControl::ShowFieldValues() {
    const ValueRowUpdates rows = FieldValueRows(words().handle, rawDataTicked(), modelTable());
    // An entry that holds no value leaves its row as it stands. The password row is skipped here
    // and written once after the loop, straight from the handle's field.
    for (int row = 0; row < kBufferViewRowCount; ++row) {
        if (rows[row] && row != kPasswordRow) {
            setValueRow(row, *rows[row]);
        }
    }
    setValueRow(kPasswordRow, words().handle.HandleField[kPasswordRow]);
}

void FormDBControl::ShowCardSlots() {
    SetRows(cardList_, CardSlotRows(words().handle, rawDataTicked(), appSettings().MaxCardAddress));
}

void FormDBControl::ShowDBConnectionInfo() {
    ReadFromDBConnect("PostgreSQL");
    const DBConnectSettings& db = dbConnectSettings();
    const std::string values[] = {db.DatabaseName, db.UserName, MaskedPassword(db.UserPassword),
                                  db.Host,         db.Port,     db.Driver};
    // The order of values must match the order of dbBoxes_, which may hold at most the six entries
    // listed above.
    for (std::size_t i = 0; i < dbBoxes_.size(); ++i) {
        dbBoxes_[i]->setText(Q(values[i]));
    }
}

void FormDBControl::FillModelList() {
    modelList_->clear();
    const ModelTable& models = modelTable();
    // Entry 0 of the table is never listed and unnamed models are left out, so a list index is not
    // a model number: if model 1 has no name and model 2 has one, model 2 stands at index 0.
    for (int model = 1; model < ModelTable::Count; ++model) {
        if (!models.ModelName[model].empty()) {
            modelList_->addItem(Q(ModelListEntry(model, models.ModelName[model])));
        }
    }
    if (modelList_->count() > 0) {
        // A QComboBox may already have made its first added entry current, in which case setting
        // index 0 signals no change. The handler is therefore called directly, so that the panel
        // is loaded for that model.
        modelList_->setCurrentIndex(0);
        cmbModelList_Click();
    }
}

// Masking happens here, so callers pass the plain password and the list never holds it. A row
// number outside the list is ignored.
void FormDBControl::setValueRow(int row, const std::string& text) {
    if (QListWidgetItem* item = valueList_->item(row)) {
        item->setText(Q(row == kPasswordRow ? MaskedPassword(text) : text));
    }
}

// For the password row this gives the mask on show, not the password; a row that does not exist
// gives an empty string.
std::string FormDBControl::valueRow(int row) const {
    const QListWidgetItem* item = valueList_->item(row);
    return item ? S(item->text()) : std::string();
}

void FormDBControl::setCardRow(int slot, const std::string& text) {
    if (QListWidgetItem* item = cardList_->item(slot)) {
        item->setText(Q(text));
    }
}

bool FormDBControl::rawDataTicked() const {
    return rawData_->isChecked();
}

void FormDBControl::setResetPasswordText(const std::string& text) {
    text2_->setText(Q(text));
}

void FormDBControl::enableInitializationButton() {
    command5_.at(4)->setEnabled(true);
}

// The order matters: the first call resets all three lists with labels for the new tick, and the
// next two fill in the handle's values and cards.
void FormDBControl::Check37_Click() {
    LoadDLX4StandaloneHandleCfg();
    ShowFieldValues();
    ShowCardSlots();
}

// Index 5 is the card list, whose row is split into slot and card; index 4 is the value list, and
// any other index is treated as the label list. A missing row clears the boxes.
void FormDBControl::List5_Click(int index, int row) {
    if (index == 5) {
        const QListWidgetItem* item = cardList_->item(row);
        const CardRowParts parts = SplitCardRow(item ? S(item->text()) : std::string());
        slotBox_->setText(Q(parts.slot));
        cardBox_->setText(Q(parts.card));
        return;
    }
    const QListWidget* list = index == 4 ? valueList_ : labelList_;
    const QListWidgetItem* item = list->item(row);
    const QListWidgetItem* label = labelList_->item(row);
    // The password row shows only its mask; the mask must never travel back as a value.
    const bool masked = index == 4 && row == kPasswordRow;
    text4_->setText(item && !masked ? item->text() : QString());
    label7_0_->setText(label ? label->text() : QString());
}

void FormDBControl::Command3_Click() {
    // The source of the lines is a callback that may not be set; then nothing is exported.
    if (!bufferViewWiring().trafficLines) {
        return;
    }
    std::string folder = appPaths().AppPath;
    if (folder.empty()) {
        folder = S(QCoreApplication::applicationDirPath());
    }
    ExportTrafficList(folder + "/" + kTrafficExportFileName, bufferViewWiring().trafficLines());
}

// Unticking stops the timer before writing the title; with an interval of 500 it reads
// "Timer2=Disabled, interval=500".
void FormDBControl::Check1_Click() {
    if (monitorRequests_->isChecked()) {
        timer2_->start();
        return;
    }
    timer2_->stop();
    frame3_->setTitle(QStringLiteral("Timer2=Disabled, interval=%1").arg(timer2_->interval()));
}

void BufferViewProxy::setValueRow(int row, const std::string& text) {
    Forms::Default<FormDBControl>().setValueRow(row, text);
}

std::string BufferViewProxy::valueRow(int row) const {
    return Forms::Default<FormDBControl>().valueRow(row);
}

void BufferViewProxy::setCardRow(int slot, const std::string& text) {
    Forms::Default<FormDBControl>().setCardRow(slot, text);
}

bool BufferViewProxy::rawDataTicked() const {
    return Forms::Default<FormDBControl>().rawDataTicked();
}

void BufferViewProxy::setResetPasswordText(const std::string& text) {
    Forms::Default<FormDBControl>().setResetPasswordText(text);
}

void BufferViewProxy::enableInitializationButton() {
    Forms::Default<FormDBControl>().enableInitializationButton();
}

} // namespace lokmar
