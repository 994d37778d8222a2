/*
 * Collects the problems in a fixed order: first the write test on the folder, then, for a manager
 * only, one existence test for each entry of kManagerPieces. An empty list means that no test
 * failed.
 */
#include "app/startup/ProgramFolderCheck.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace lokmar {

namespace {

std::string WriteProblem(const std::string& folder) {
    // AT_EACCESS tests with the effective user and group, which the kernel also uses when a file
    // is opened; the plain form would test the real ones.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0)
        return {};
    return "The program folder " + folder + " cannot be written (" + std::strerror(errno) +
           "): settings, logs and the database connection are not saved.";
}

} // namespace

std::vector<std::string> ProgramFolderProblems(const std::string& programFolder,
                                               bool managerIdentity) {
    std::vector<std::string> problems;
    if (std::string problem = WriteProblem(programFolder); !problem.empty())
        problems.push_back(std::move(problem));
    if (!managerIdentity)
        return problems;
    for (const ManagerPiece& piece : kManagerPieces) {
        const std::filesystem::path file = std::filesystem::path(programFolder) / piece.path;
        // With an error_code the test does not throw: a path that cannot be examined, or a folder
        // of that name, counts as missing too.
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error))
            problems.push_back(file.string() + " is missing: " + piece.without + ".");
    }
    return problems;
}

} // namespace lokmar
