#pragma once

#include <string>
#include <vector>

namespace lokmar {

// The words of an argument list or an environment as exec and posix_spawn take them: pointers
// into `words`, ended by a null pointer. Valid while `words` lives and is not changed.
inline std::vector<char*> ExecWords(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    pointers.reserve(words.size() + 1);
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace lokmar
