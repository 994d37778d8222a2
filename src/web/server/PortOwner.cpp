/*
 * Finds a port's owner in two passes over /proc. The socket tables turn the port into the inode
 * numbers of its listening sockets, then the open descriptors of processes started from our folder
 * are searched for one of those inodes. A listening socket that cannot be tied to our folder
 * counts as another program's.
 */
#include "web/server/PortOwner.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace lokmar {

namespace {

namespace fs = std::filesystem;

// The state column of the /proc/net tables is hexadecimal text, so it is compared as a string.
constexpr const char* kListenState = "0A";

// The inodes of the sockets listening on port, from one /proc/net table.
void AddListeningInodes(const char* table, int port, std::set<std::string>& inodes) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line); // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        // The two queue sizes are joined by a colon and read as one word, as are the timer and its
        // expiry, which makes the inode the tenth word.
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
              timeout >> inode))
            continue;
        // Address and port are hexadecimal: "0100007F:1F90" gives "1F90", which is port 8080.
        const auto colon = local.rfind(':');
        if (state != kListenState || colon == std::string::npos)
            continue;
        try {
            if (std::stoi(local.substr(colon + 1), nullptr, 16) == port)
                inodes.insert(inode);
        } catch (const std::exception&) {
            // A line that is not a socket entry.
        }
    }
}

// The arguments in cmdline are separated by NUL bytes, so reading up to the first one yields
// argv[0] even when the path holds blanks; an unreadable file yields "".
std::string FirstWord(const fs::path& cmdline) {
    std::ifstream in(cmdline, std::ios::binary);
    std::string word;
    std::getline(in, word, '\0');
    return word;
}

bool HoldsSocket(const fs::path& process, const std::set<std::string>& inodes) {
    // A descriptor folder that cannot be opened, or a process that ends meanwhile, sets error and
    // ends the loop as "not found" instead of throwing.
    std::error_code error;
    for (fs::directory_iterator fd(process / "fd", error), end; !error && fd != end;
         fd.increment(error)) {
        std::error_code linkError;
        const std::string target = fs::read_symlink(fd->path(), linkError).string();
        if (linkError || target.rfind("socket:[", 0) != 0)
            continue;
        // Takes the digits between the brackets: "socket:[12345]" has 14 characters, so 5 are
        // taken from position 8, giving "12345".
        if (inodes.count(target.substr(8, target.size() - 9)))
            return true;
    }
    return false;
}

} // namespace

PortOwner WhoListensOn(int port, const std::string& ourFolder) {
    std::set<std::string> inodes;
    AddListeningInodes("/proc/net/tcp", port, inodes);
    AddListeningInodes("/proc/net/tcp6", port, inodes);
    if (inodes.empty())
        return PortOwner::Nobody;
    // The closing slash keeps a neighbour out: "/opt/app/" is no prefix of "/opt/app2/bin/httpd".
    const std::string below =
        ourFolder.empty() || ourFolder.back() == '/' ? ourFolder : ourFolder + "/";
    std::error_code error;
    for (fs::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
            continue;
        if (FirstWord(entry->path() / "cmdline").rfind(below, 0) != 0)
            continue;
        if (HoldsSocket(entry->path(), inodes))
            return PortOwner::Ours;
    }
    return PortOwner::Other;
}

} // namespace lokmar
