#pragma once

#include "link/engine/MainWindowControls.h"
#include "link/engine/ProgramWords.h"
#include "link/fieldengine/FieldEngine.h"
#include "link/fieldengine/InitPanel.h"
#include "link/queue/CommandQueue.h"
#include "ui/forms/Form.h"

#include <QString>

#include <array>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;

namespace lokmar {

// What the buffer view works on. The main window sets it before it first loads the buffer
// view; a member left empty makes the matching command do nothing.
struct BufferViewWiring {
    LinkWords* words = nullptr;
    CommandQueue* queue = nullptr;
    std::function<std::vector<std::string>()> trafficLines; // List1, top line first
    std::function<void()> updateHandleConnectedDB;          // Command5(0)
    std::function<void()> cleanUpDB;                        // Command5(5)
    std::function<void()> showTestPanel;                    // Command9
    std::function<void()> managerSyncTick;                  // Timer1 in the manager identity
    std::function<void()> brokerTick;                       // Timer2 in the manager identity
};
BufferViewWiring& bufferViewWiring();

// "Buffer View (DEBUG mode)": the handle image as lists, the engineering commands, the
// initialisation panel, the database settings and the traffic-list export. One default
// instance (Forms::Default<FormDBControl>()), created hidden by the main window and again on
// any use after it was closed.
class FormDBControl : public Form, public BufferViewSink, public FieldEngineHost {
    Q_OBJECT
public:
    FormDBControl();
    ~FormDBControl() override;

    // Public methods, in their order.
    void LoadInitialPar();
    bool DoResetManufactoryDefault();
    void DoWriteField(int row);
    void DoReadField(int row);
    void LoadDLX4StandaloneHandleCfg() override;

    // BufferViewSink: the reply parser's writes into the lists.
    void setValueRow(int row, const std::string& text) override;
    std::string valueRow(int row) const override;
    void setCardRow(int slot, const std::string& text) override;
    bool rawDataTicked() const override;
    void setResetPasswordText(const std::string& text) override;
    void enableInitializationButton() override;

    // FieldEngineHost.
    void EnableSyncTimer() override;
    void SetInitialProgress(const std::string& caption) override;
    void ShowMessage(const std::string& message) override;

    // Event handlers, reachable for the main window and tests.
    void Command5_Click(int index);
    void Check37_Click();
    void List5_Click(int index, int row);
    void Command3_Click(); // export IOLog
    void Check1_Click();
    // The request test frame's "Update": inserts a request_response row from the six boxes, or
    // updates the row whose id box 0 names.
    void Command4_Click();
    void OptionClick(PanelOption option, int index);
    void cmbModelList_Click();

    // The request test frame Frame10 and its boxes: transaction_id, transaction_time,
    // transaction_request, transaction_response, transaction_stage, transaction_from.
    QGroupBox* Frame10() const { return frame10_; }
    QLineEdit* txtdbPar(int index) const { return txtdbPar_.at(static_cast<std::size_t>(index)); }

    QTimer* Timer1() const { return timer1_; }
    QTimer* Timer2() const { return timer2_; }
    const InitPanel& panel() const { return panel_; }

signals:
    // Raised just before an OK message box opens.
    void messageShown(const QString& message);

protected:
    void Form_QueryUnload(bool& cancel) override;
    void Form_Unload() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load();
    void Timer1_Timer();
    void Timer2_Timer();
    void InitCardSlotList();
    void ShowFieldValues();
    void ShowCardSlots();
    void ShowDBConnectionInfo();
    void FillModelList();
    void ShowPanel();
    void ReadPanelCells();
    bool RefuseUnrepresentable(std::string_view procedure,
                               const std::vector<const QLineEdit*>& boxes);
    LinkWords& words() const;
    CommandQueue& queue() const;

    void BuildLists();
    void BuildCommands();
    void BuildDatabaseBox();
    void BuildInitialisationPanel();
    void BuildStatusAndRequestFrames();

    QWidget* frame_;
    QListWidget* labelList_;
    QListWidget* valueList_;
    QListWidget* cardList_;
    QCheckBox* rawData_;
    QLineEdit* text4_;
    QLabel* label7_0_;
    QLineEdit* slotBox_;
    QLineEdit* cardBox_;
    QLineEdit* text2_;
    std::vector<QLineEdit*> dbBoxes_;
    std::map<int, QPushButton*> command5_;
    QLineEdit* hexCard_;
    QLineEdit* decCard_;
    QLabel* label8_;
    QCheckBox* includeCards_;
    QCheckBox* monitorRequests_;
    QGroupBox* frame3_;
    QGroupBox* frame10_;
    std::array<QLineEdit*, 6> txtdbPar_{};
    QComboBox* modelList_;
    std::map<PanelOption, std::pair<QRadioButton*, QRadioButton*>> options_;
    std::map<int, QLineEdit*> cells_;
    std::vector<QLineEdit*> masterCards_;
    QCheckBox* resetCards_;
    QCheckBox* resetHandleId_;
    QLabel* progressLabel_;
    QTimer* timer1_;
    QTimer* timer2_;

    InitPanel panel_;
    std::unique_ptr<FieldEngine> engine_;
};

// The buffer view as the reply parser sees it: every write goes to the default instance, which
// is created again when it was closed.
class BufferViewProxy : public BufferViewSink {
public:
    void setValueRow(int row, const std::string& text) override;
    std::string valueRow(int row) const override;
    void setCardRow(int slot, const std::string& text) override;
    bool rawDataTicked() const override;
    void setResetPasswordText(const std::string& text) override;
    void enableInitializationButton() override;
};

} // namespace lokmar
