#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace lokmar {

// Raised where the serial control cannot do what was asked (port missing, already open, closed).
class CommError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The serial control the link and the port probe talk through: a port number ("COMn"), a
// settings string such as "9600,n,8,1", an open state, and byte input and output. Bytes travel
// as std::string, one char per byte. Tag is free text that the owner keeps beside the port.
// Methods are virtual so that logic tests can put a scripted port in its place.
//
// The port number is resolved when the port opens, through the "dosdevices" folder of the
// program folder (see SerialPortMap). Defaults: port 1, settings "9600,n,8,1", closed.
class CommControl {
public:
    CommControl(); // program folder = the executable's folder
    explicit CommControl(std::filesystem::path programFolder);
    virtual ~CommControl();
    CommControl(const CommControl&) = delete;
    CommControl& operator=(const CommControl&) = delete;

    virtual int CommPort() const;
    virtual void setCommPort(int port); // throws CommError while open or outside 1-255

    virtual std::string Settings() const;
    // Throws CommError when malformed; applied at once when the port is open.
    virtual void setSettings(const std::string& settings);

    virtual bool PortOpen() const;
    // Opening throws CommError when the port is already open, unknown, missing or in use;
    // closing a closed port does nothing.
    virtual void setPortOpen(bool open);

    virtual int InBufferCount() const;             // bytes waiting; 0 when closed
    virtual std::string Input();                   // all waiting bytes; throws when closed
    virtual void Output(const std::string& bytes); // throws when closed or the line fails

    std::string Tag;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_; // defined with the termios device
};

} // namespace lokmar
