#pragma once

// Which server process of this installation runs a given executable, in a small record that
// three accessors read. The stand-in for the system's service inventory is the process list:
// a "service" is a process whose executable lies below the program folder, runs as our user
// and whose first word (argv[0]) names the executable.

#include "platform/ProcessEntry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lokmar {

// The record of the last GetServiceInfo; empty texts and false when it found nothing.
struct ServiceRecord {
    std::string ExecutableName; // the name searched for
    std::string PathName;       // the command line: executable path in double quotes, arguments
    std::string Status;         // "OK" when healthy
    bool Started = false;
};

class ServiceLookup {
public:
    using ProcessSource = std::function<std::vector<ProcessEntry>()>;

    // processes lists the running processes in id order (ProcessList::ListAllProcesses). Processes
    // outside scopeFolder (when not empty), of other users than ownUid, and ownPid itself are no
    // services.
    ServiceLookup(ProcessSource processes, std::string scopeFolder, std::int32_t ownPid,
                  std::uint32_t ownUid);

    // The executable path of the service whose executable's file name contains name (letter
    // case ignored), "" when there is none; fills the record. The master process answers: the
    // first match whose parent is no match. Status: "OK" while it runs, "Stopped" while it is
    // stopped, "Degraded" when several matches have no matching parent (workers whose master
    // was killed, or two servers).
    std::string GetServiceInfo(const std::string& name);

    // The record's values when name is exactly the name last searched for, else "" / false.
    std::string GetServiceStatus(const std::string& name) const;
    bool IsServiceStarted(const std::string& name) const;
    std::string GetServicePath(const std::string& name) const;

    const ServiceRecord& record() const { return record_; }
    void setScopeFolder(std::string folder) { scopeFolder_ = std::move(folder); }
    // When not empty, each lookup writes its debug dumps (ServiceList.txt, <name>.txt) there.
    void setDebugFolder(std::string folder) { debugFolder_ = std::move(folder); }

private:
    std::vector<ProcessEntry> Services() const;
    void Dump(const std::vector<ProcessEntry>& listed, const ProcessEntry* found,
              const std::string& name) const;

    ProcessSource processes_;
    std::string scopeFolder_;
    std::int32_t ownPid_;
    std::uint32_t ownUid_;
    std::string debugFolder_;
    ServiceRecord record_;
};

// The command line as a service inventory shows it: "argv0" followed by each argument.
std::string ServicePathName(const ProcessEntry& process);

// The program's one lookup: the processes of /proc, this process and user; its scope and debug
// folder are set by the start of the local services.
ServiceLookup& serviceLookup();

} // namespace lokmar
