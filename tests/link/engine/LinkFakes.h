/*
 * Replaces everything around the link engine with objects that remember what was done to them, so
 * a test can tick the engine by hand and then read the outcome from public fields. The test feeds
 * bytes into the port and moves the clock; the engine's writes, texts, log entries and database
 * calls pile up in maps and lists. Nothing here runs on its own or waits. Getters return what was
 * set before, or an empty value, zero or false for a name that was never set.
 */
#pragma once

// Recording stand-ins for the windows, the tray, the database and the port around the link.

#include "core/Clock.h"
#include "link/engine/ConnectedHandleStore.h"
#include "link/engine/LinkLog.h"
#include "link/engine/MainWindowControls.h"
#include "platform/CommControl.h"

#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace lokmar::test {

class RecordingMainWindow : public MainWindowControls {
public:
    std::map<std::string, std::string> texts;
    std::map<std::string, bool> visible;
    std::map<std::string, bool> enabled;
    std::map<std::string, int> values;
    std::map<std::string, ForeColor> colors;
    int clearUtilityDataCalls = 0;
    std::vector<bool> enableUIInputsCalls;
    bool closing = false;
    // Lets a test add the side effect that clearing has in the program; the link timer tests empty
    // the command queue here, so a reported loss also drops the waiting frames.
    std::function<void()> onClearUtilityData;

    void setText(const std::string& c, const std::string& t) override { texts[c] = t; }
    std::string text(const std::string& c) const override {
        auto it = texts.find(c);
        return it == texts.end() ? "" : it->second;
    }
    void setForeColor(const std::string& c, ForeColor color) override { colors[c] = color; }
    void setVisible(const std::string& c, bool v) override { visible[c] = v; }
    void setEnabled(const std::string& c, bool e) override { enabled[c] = e; }
    bool isEnabled(const std::string& c) const override {
        auto it = enabled.find(c);
        return it != enabled.end() && it->second;
    }
    void setValue(const std::string& c, int v) override { values[c] = v; }
    int value(const std::string& c) const override {
        auto it = values.find(c);
        return it == values.end() ? 0 : it->second;
    }
    void ClearUtilityData() override {
        ++clearUtilityDataCalls;
        // Calling an empty std::function throws, so the hook is optional; the call is counted
        // before it runs.
        if (onClearUtilityData) {
            onClearUtilityData();
        }
    }
    void EnableUIInputs(bool enable) override { enableUIInputsCalls.push_back(enable); }
    bool isClosing() const override { return closing; }
};

// Keeps the latest text of each row, so a later write to the same row replaces the earlier one. A
// row never written reads as empty, just like one written with an empty text; look in the map
// itself to tell them apart.
class RecordingBufferView : public BufferViewSink {
public:
    std::map<int, std::string> valueRows;
    std::map<int, std::string> cardRows;
    bool raw = false;
    std::string resetPassword;
    // A count rather than a flag, so a test can tell one enabling from several.
    int initializationEnabled = 0;

    void setValueRow(int row, const std::string& t) override { valueRows[row] = t; }
    std::string valueRow(int row) const override {
        auto it = valueRows.find(row);
        return it == valueRows.end() ? "" : it->second;
    }
    void setCardRow(int slot, const std::string& t) override { cardRows[slot] = t; }
    bool rawDataTicked() const override { return raw; }
    void setResetPasswordText(const std::string& t) override { resetPassword = t; }
    void enableInitializationButton() override { ++initializationEnabled; }
};

class RecordingTraffic : public TrafficList {
public:
    std::deque<std::string> lines; // front = top
    void insertTop(const std::string& line) override { lines.push_front(line); }
    std::string top() const override { return lines.empty() ? "" : lines.front(); }
    int count() const override { return static_cast<int>(lines.size()); }
    // The list must not be empty, so callers look at count() first.
    void removeBottom() override { lines.pop_back(); }
    int countContaining(const std::string& text) const {
        int n = 0;
        for (const auto& line : lines) {
            // The comparison adds 0 or 1, so lines are counted and not occurrences: a line holding
            // the text twice still counts once.
            n += line.find(text) != std::string::npos;
        }
        return n;
    }
};

// Keeps each picture in the order it was set, but only the message of a balloon; its other
// arguments are dropped.
class RecordingTray : public TraySink {
public:
    std::vector<Picture> pictures;
    std::vector<std::string> balloons;
    void setPicture(Picture p) override { pictures.push_back(p); }
    void ShowBalloonTip(const std::string& m, const std::string&, int, int) override {
        balloons.push_back(m);
    }
};

// Updates are recorded in one list, so their order across the different writers can be checked.
// The two Gen functions return fixed texts and leave no record.
class RecordingStore : public ConnectedHandleStore {
public:
    // The arguments follow in the order of the call, so UpdateHandleField("f", "v", "id") is kept
    // as "UpdateHandleField|f|v|id".
    std::vector<std::string> calls; // "writer|a|b|c"
    void UpdateHandleConnectedFieldOne(const std::string& f, const std::string& v,
                                       const std::string& id) override {
        calls.push_back("UpdateHandleConnectedFieldOne|" + f + "|" + v + "|" + id);
    }
    void UpdateHandleField(const std::string& f, const std::string& v,
                           const std::string& id) override {
        calls.push_back("UpdateHandleField|" + f + "|" + v + "|" + id);
    }
    void UpdateLinkCardToHandleOne(const std::string& a, const std::string& c,
                                   const std::string& id) override {
        calls.push_back("UpdateLinkCardToHandleOne|" + a + "|" + c + "|" + id);
    }
    void UpdateLinkMasterToHandleOne(const std::string& a, const std::string& c,
                                     const std::string& id) override {
        calls.push_back("UpdateLinkMasterToHandleOne|" + a + "|" + c + "|" + id);
    }
    std::string GenCardDataList(const std::string&) override { return "cards"; }
    std::string GenMasterCardDataList(const std::string&) override { return "masters"; }
    void UpdateCardDataToHandleConnectedOne(const std::string& id, const std::string& l) override {
        calls.push_back("UpdateCardDataToHandleConnectedOne|" + id + "|" + l);
    }
    void UpdateMasterCardDataToHandleConnectedOne(const std::string& id,
                                                  const std::string& l) override {
        calls.push_back("UpdateMasterCardDataToHandleConnectedOne|" + id + "|" + l);
    }
};

class RecordingLog : public LinkLog {
public:
    // The bar after the tag lets a test match a whole tag by prefix, such as "Timer2Error|".
    std::vector<std::string> errors; // "tag|message"
    std::vector<std::string> ioLines;
    void error(const std::string& tag, const std::string& message) override {
        errors.push_back(tag + "|" + message);
    }
    void ioLine(const std::string& pureLine) override { ioLines.push_back(pureLine); }
};

// A serial control whose line the test plays: bytes written are recorded, bytes to read are
// put in by the test.
class ScriptedPort : public CommControl {
public:
    // Open from the start, so a test needs no setup before the first tick.
    bool open = true;
    std::string input;
    std::vector<std::string> writes;
    // Makes writes fail while the port still counts as open, as opposed to a port that is closed.
    bool failWrites = false;

    int CommPort() const override { return 3; }
    bool PortOpen() const override { return open; }
    void setPortOpen(bool o) override { open = o; }
    // A closed port reports nothing waiting, though the bytes stay in `input` and can be read once
    // it is open again.
    int InBufferCount() const override { return open ? static_cast<int>(input.size()) : 0; }
    std::string Input() override {
        if (!open) {
            throw CommError("port closed");
        }
        // Hands over all waiting bytes at once and leaves the buffer empty, so nothing is read
        // twice.
        return std::exchange(input, {});
    }
    void Output(const std::string& bytes) override {
        // Thrown before anything is recorded: a failed write is missing from `writes`, and the
        // bytes meant to follow a write stay in place for the next one that succeeds.
        if (!open || failWrites) {
            throw CommError("write failed");
        }
        writes.push_back(bytes);
        // Used up by a single write; the bytes go behind whatever is still unread, as they would
        // on a real line.
        input += std::exchange(arrivesRightAfterWrite, {});
    }
    // Bytes that come back within the tick of the next write (a fast adapter's first chunk).
    std::string arrivesRightAfterWrite;
};

// Time stands still unless a test moves `steady`, and moving it leaves the local time as it is, so
// the time stamps in the traffic list are the same on every tick.
class FixedClock : public Clock {
public:
    std::chrono::steady_clock::time_point steady{}; // moved on by hand where a test needs it
    std::chrono::steady_clock::time_point steadyNow() const override { return steady; }
    LocalDateTime localNow() const override { return {2026, 12, 5, 9, 7, 3, 0, 6}; }
};

// A reply line as the handle sends it: STX DC1, code, code again, "10", data, ETX CR LF.
inline std::string Reply(const std::string& code, const std::string& data,
                         const std::string& repeat = "") {
    // Reply("51", "12345678") gives 02 11, then "5151", "10", "12345678", then 03 0D 0A. Passing
    // `repeat` makes the second code differ from the first.
    return std::string("\x02\x11") + code + (repeat.empty() ? code : repeat) + "10" + data +
           "\x03\r\n";
}

} // namespace lokmar::test
