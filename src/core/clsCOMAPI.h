#pragma once

#include "platform/ProgramFolder.h"
#include "platform/SerialDevice.h"
#include "platform/SerialPortMap.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace lokmar {

// The line settings Opened applies for a settings text ("19200,e,7,1"), or nothing when the
// text cannot be used. Four parts are read in full; five parts, or a four-part text the full
// reader refuses, keep a first reading that takes every parity letter but "n" for odd; any
// other text keeps 9600 baud, no parity, 8 data bits and 1 stop bit.
std::optional<SerialSettings> ComApiLineSettings(const std::string& settings);

// A serial port driven directly, line by line, as an alternative to the serial control the
// link uses. The program carries this class ready for use but creates no instance of it.
// The port number is resolved through the port map of the program folder.
class clsCOMAPI {
public:
    explicit clsCOMAPI(std::filesystem::path programFolder = executableFolder());
    ~clsCOMAPI(); // closes the port
    clsCOMAPI(const clsCOMAPI&) = delete;
    clsCOMAPI& operator=(const clsCOMAPI&) = delete;

    int BufferLen() const { return bufferLen_; }
    void setBufferLen(int bytes) { bufferLen_ = bytes; }
    int CommPort() const { return commPort_; }
    void setCommPort(int port) { commPort_ = port; }
    std::string Settings() const { return settings_; }
    void setSettings(const std::string& settings); // every blank is removed
    int Handle() const { return handle_; }         // 0 at creation, -1 after a failure or Closed

    void Opened();
    void Closed();
    // Reads until the port closes (a DataReceived listener may call Closed) or stays silent
    // for three seconds, raising DataReceived for every chunk.
    void Readding();
    // Writes at most BufferLen bytes from the start of bytes.
    void Writing(const std::string& bytes);

    // The received text and whether it ends a line (carriage returns removed).
    std::function<void(const std::string& text, bool lineEnd)> DataReceived;
    // Shows the failure of Opened; a window program shows it in a message box.
    std::function<void(const std::string& message)> ShowMessage;

private:
    bool SetupPort();
    bool SetTimeouts(int readIntervalMs, int writeConstantMs);
    void PurgeBuffers(bool receive, bool transmit);
    void raiseDataReceived(const std::string& text, bool lineEnd);

    SerialPortMap portMap_;
    int bufferLen_ = 1024;
    int commPort_ = 1;
    std::string settings_;
    int handle_ = 0;
    bool open_ = false;
    std::string receiveText_;
    std::optional<SerialDevice> device_;
    std::chrono::milliseconds readInterval_{20};
    std::chrono::milliseconds writeConstant_{10};
};

} // namespace lokmar
