/*
 * Finds the master process of a named server in a fresh process list and keeps what it learned in
 * one record. GetServiceInfo filters the list through Services, picks the master among the
 * processes matching the name, fills the record and then writes the optional debug dump. The
 * status, started and path accessors only read that record, so GetServiceInfo has to run first
 * with exactly the same name.
 */
#include "web/server/ServiceLookup.h"

#include "core/ErrorTrap.h"
#include "core/FileHelpers.h"
#include "core/Ini.h"
#include "platform/AsciiCase.h"
#include "platform/ProcessList.h"

#include <algorithm>
#include <exception>
#include <unistd.h>

namespace lokmar {
namespace {

constexpr std::string_view kModule = "Module1";

// Matches part of the file name, so "httpd" also finds "httpd-worker". The empty name is refused
// because it would be found in every file name.
bool NameMatches(const ProcessEntry& process, const std::string& lowerName) {
    return !lowerName.empty() &&
           LowerAscii(GetFileNameFromPath(process.Argv0)).find(lowerName) != std::string::npos;
}

// Linux reports 'T' for a process stopped by a signal and 't' for one stopped by a tracer.
bool IsStopped(char state) {
    return state == 'T' || state == 't';
}

// The number of masters outranks the state: with two masters the answer is "Degraded" even when
// the first one is stopped.
std::string StatusOf(const ProcessEntry& master, std::size_t masters) {
    if (masters > 1)
        return "Degraded";
    return IsStopped(master.State) ? "Stopped" : "OK";
}

// Section [ServicesList] maps the process id to its command line, and a section named after the id
// holds the details.
void WriteDumpEntry(const std::string& file, const ProcessEntry& process,
                    const std::vector<std::pair<const char*, std::string>>& keys) {
    const std::string id = std::to_string(process.ProcessId);
    WriteIniValue("ServicesList", id, ServicePathName(process), file);
    for (const auto& [key, value] : keys)
        WriteIniValue(id, key, value, file);
}

} // namespace

// Only the executable is quoted. Arguments are joined by plain blanks, so one that holds a blank
// cannot be told apart from two.
std::string ServicePathName(const ProcessEntry& process) {
    std::string line = "\"" + process.Argv0 + "\"";
    for (const std::string& argument : process.Arguments)
        line += " " + argument;
    return line;
}

// Created at the first call with an empty scope, which lets in processes from outside the program
// folder until setScopeFolder is called.
ServiceLookup& serviceLookup() {
    static ServiceLookup lookup([] { return ProcessList().ListAllProcesses(); }, "",
                                static_cast<std::int32_t>(::getpid()), ::getuid());
    return lookup;
}

ServiceLookup::ServiceLookup(ProcessSource processes, std::string scopeFolder, std::int32_t ownPid,
                             std::uint32_t ownUid)
    : processes_(std::move(processes)), scopeFolder_(std::move(scopeFolder)), ownPid_(ownPid),
      ownUid_(ownUid) {}

std::vector<ProcessEntry> ServiceLookup::Services() const {
    std::vector<ProcessEntry> services;
    for (ProcessEntry& process : processes_()) {
        // Kernel threads and ended processes have no command line.
        if (process.Argv0.empty() || process.ProcessId == ownPid_ || process.Uid != ownUid_)
            continue;
        // A plain prefix test, so the scope folder needs its closing slash: "/opt/app" would also
        // admit "/opt/app2/bin/httpd".
        if (!scopeFolder_.empty() && !process.Argv0.starts_with(scopeFolder_))
            continue;
        services.push_back(std::move(process));
    }
    return services;
}

std::string ServiceLookup::GetServiceInfo(const std::string& name) {
    try {
        const std::vector<ProcessEntry> services = Services();
        const std::string lowerName = LowerAscii(name);
        // These pointers lead into services, which must stay unchanged until Dump has run, since
        // Dump finds the master by its address.
        std::vector<const ProcessEntry*> matches;
        for (const ProcessEntry& process : services) {
            if (NameMatches(process, lowerName))
                matches.push_back(&process);
        }
        std::vector<const ProcessEntry*> masters;
        // Example: 100 with parent 1, and 101 and 102 with parent 100, leave 100 as the only
        // master. Once 100 is killed and its workers have parent 1, both count as masters and the
        // status becomes "Degraded".
        for (const ProcessEntry* process : matches) {
            const bool childOfMatch =
                std::any_of(matches.begin(), matches.end(), [&](const ProcessEntry* other) {
                    return other->ProcessId == process->ParentId;
                });
            if (!childOfMatch)
                masters.push_back(process);
        }
        const ProcessEntry* master = masters.empty() ? nullptr : masters.front();
        // Finding nothing empties the record, including the name, so the accessors stop answering
        // with an earlier server's values.
        record_ = master ? ServiceRecord{name, ServicePathName(*master),
                                         StatusOf(*master, masters.size()), true}
                         : ServiceRecord{};
        // Has to follow the assignment above, because the dump takes the status from the record.
        Dump(services, master, name);
        // The path itself, not the command line cut at its next double quote: a folder may
        // hold one.
        return master ? master->Argv0 : std::string();
    } catch (const std::exception& e) {
        TrapError(kModule, "GetServiceInfoError", e.what());
    }
    return {};
}

std::string ServiceLookup::GetServiceStatus(const std::string& name) const {
    return name == record_.ExecutableName ? record_.Status : std::string();
}

bool ServiceLookup::IsServiceStarted(const std::string& name) const {
    return name == record_.ExecutableName && record_.Started;
}

std::string ServiceLookup::GetServicePath(const std::string& name) const {
    return name == record_.ExecutableName ? record_.PathName : std::string();
}

void ServiceLookup::Dump(const std::vector<ProcessEntry>& listed, const ProcessEntry* found,
                         const std::string& name) const {
    if (debugFolder_.empty())
        return;
    const std::string list = debugFolder_ + "/ServiceList.txt";
    for (const ProcessEntry& process : listed) {
        WriteDumpEntry(list, process,
                       {{"Name", GetFileNameFromPath(process.Argv0)},
                        {"Started", "1"},
                        {"StartMode", "Manual"}});
        // The list ends with the service found; when none was found, the address never matches and
        // the whole list is written.
        if (&process == found)
            break;
    }
    if (!found)
        return;
    // Only the file name: the name searched for never picks the folder written to.
    const std::string own = debugFolder_ + "/" + GetFileNameFromPath(name) + ".txt";
    WriteDumpEntry(own, *found,
                   {{"Name", GetFileNameFromPath(found->Argv0)},
                    {"PathName", ServicePathName(*found)},
                    {"Started", "1"},
                    {"StartMode", "Manual"},
                    {"Status", record_.Status}});
}

} // namespace lokmar
