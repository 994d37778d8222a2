/*
 * Stands in for the main window while the port search runs: what the search puts into a control is
 * kept in maps keyed by the control's name, and the getters read the same maps back. One object
 * implements three interfaces, so a test can pass it for each window role and inspect the result
 * in one place. The port list and the traffic list are plain vectors, and the selection is an
 * index into the port entries that must stay in step with them.
 */
#pragma once

#include "link/discovery/PortDiscoveryWindow.h"
#include "link/engine/MainWindowControls.h"

#include <map>
#include <string>
#include <vector>

namespace lokmar::testing {

// The main window's controls as plain values, with a record of the panel calls.
struct RecordingWindow : MainWindowControls, PortDiscoveryWindow, TrafficList {
    std::map<std::string, std::string> texts;
    std::map<std::string, bool> enabled;
    std::map<std::string, bool> visible;
    std::map<std::string, int> values;
    int clearUtilityDataCalls = 0;
    std::vector<bool> enableUIInputsCalls;
    bool closing = false;

    std::vector<std::string> portEntries;
    int selectedPort = -1;
    std::uint32_t connectButtonColor = 0;
    std::vector<std::string> traffic; // newest first

    void setText(const std::string& control, const std::string& text) override {
        texts[control] = text;
    }
    std::string text(const std::string& control) const override {
        const auto it = texts.find(control);
        return it == texts.end() ? std::string() : it->second;
    }
    void setForeColor(const std::string&, ForeColor) override {}
    void setVisible(const std::string& control, bool shown) override { visible[control] = shown; }
    void setEnabled(const std::string& control, bool on) override { enabled[control] = on; }
    // A control whose state was never set counts as disabled, and asking about it adds no entry to
    // the map.
    bool isEnabled(const std::string& control) const override {
        const auto it = enabled.find(control);
        return it != enabled.end() && it->second;
    }
    void setValue(const std::string& control, int value) override { values[control] = value; }
    int value(const std::string& control) const override {
        const auto it = values.find(control);
        return it == values.end() ? 0 : it->second;
    }
    void ClearUtilityData() override { ++clearUtilityDataCalls; }
    void EnableUIInputs(bool enable) override { enableUIInputsCalls.push_back(enable); }
    bool isClosing() const override { return closing; }

    void clearPorts() override {
        // The selection is reset together with the entries, since an index left from the old list
        // would make portText() throw or name the wrong port.
        portEntries.clear();
        selectedPort = -1;
    }
    void addPort(const std::string& entry) override { portEntries.push_back(entry); }
    int portCount() const override { return static_cast<int>(portEntries.size()); }
    std::string portEntry(int index) const override { return portEntries.at(index); }
    void selectPort(int index) override { selectedPort = index; }
    std::string portText() const override {
        // A negative index means that nothing is selected and gives an empty text; selectPort()
        // does not check its index, so one past the end shows up here as an exception from at().
        return selectedPort < 0 ? std::string() : portEntries.at(selectedPort);
    }
    void setConnectButtonBackColor(std::uint32_t color) override { connectButtonColor = color; }
    // There must be a line already: at(0) throws on an empty list, so insertTop() has to come
    // first.
    void appendToTrafficTopLine(const std::string& text) override { traffic.at(0) += text; }

    void insertTop(const std::string& line) override { traffic.insert(traffic.begin(), line); }
    std::string top() const override { return traffic.empty() ? std::string() : traffic[0]; }
    int count() const override { return static_cast<int>(traffic.size()); }
    // Callers check count() first, because pop_back() on an empty vector is undefined.
    void removeBottom() override { traffic.pop_back(); }
};

} // namespace lokmar::testing
