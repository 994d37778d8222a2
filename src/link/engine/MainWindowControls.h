#pragma once

#include <string>

namespace lokmar {

enum class ForeColor { Black, Red };

// The main window as the link engine sees it. Controls are named by their objectName, arrays
// with the index in brackets ("txtCardNoAssignment(3)", "labUtility(16)"). The window
// implements this over its widgets; tests record the calls.
class MainWindowControls {
public:
    virtual ~MainWindowControls() = default;

    // Caption of a label, frame or button, text of a text box.
    virtual void setText(const std::string& control, const std::string& text) = 0;
    virtual std::string text(const std::string& control) const = 0;
    virtual void setForeColor(const std::string& control, ForeColor color) = 0;
    virtual void setVisible(const std::string& control, bool visible) = 0;
    // Enabled state of a control or of a timer ("Timer3").
    virtual void setEnabled(const std::string& control, bool enabled) = 0;
    virtual bool isEnabled(const std::string& control) const = 0;
    // Value of a check box: 1 ticked, 0 clear.
    virtual void setValue(const std::string& control, int value) = 0;
    virtual int value(const std::string& control) const = 0;

    // Puts the configuration panel into its disconnected state and empties the command queue.
    virtual void ClearUtilityData() = 0;
    virtual void EnableUIInputs(bool enable) = 0;
    // The window's life state reads "closing".
    virtual bool isClosing() const = 0;
};

// The buffer view's lists: value rows of List5(4), card rows of List5(5).
class BufferViewSink {
public:
    virtual ~BufferViewSink() = default;
    virtual void setValueRow(int row, const std::string& text) = 0;
    virtual std::string valueRow(int row) const = 0;
    virtual void setCardRow(int slot, const std::string& text) = 0;
    virtual bool rawDataTicked() const = 0;                         // Check37 "RAW Data"
    virtual void setResetPasswordText(const std::string& text) = 0; // Text2
    virtual void enableInitializationButton() = 0;                  // Command5(4)
};

// The traffic list List1: newest line at the top.
class TrafficList {
public:
    virtual ~TrafficList() = default;
    virtual void insertTop(const std::string& line) = 0;
    virtual std::string top() const = 0; // empty when the list is empty
    virtual int count() const = 0;
    virtual void removeBottom() = 0;
};

// The main window's notification-area icon; the link only changes its picture and shows tips.
class TraySink {
public:
    virtual ~TraySink() = default;
    enum Picture { kFrameWritten = 0, kLinkLost = 1, kFullReadComplete = 4, kDataReceived = 5 };
    virtual void setPicture(Picture picture) = 0;
    virtual void ShowBalloonTip(const std::string& message, const std::string& title, int flags,
                                int timeoutMs) = 0;
};

} // namespace lokmar
