// lokmar-processes-below FOLDER: prints the id of every process that runs from below FOLDER
// (tests/support/ProcessesBelow.h), one a line, for scripts/leftover-processes.sh. Status 2
// and nothing printed for an empty folder or the root.
#include "support/ProcessesBelow.h"

#include <iostream>
#include <stdexcept>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: lokmar-processes-below FOLDER\n";
        return 2;
    }
    try {
        for (const pid_t pid : lokmar::test::ProcessesBelow(argv[1]))
            std::cout << pid << '\n';
    } catch (const std::invalid_argument& refused) {
        std::cerr << "lokmar-processes-below: " << refused.what() << '\n';
        return 2;
    }
    return 0;
}
