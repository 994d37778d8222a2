/*
 * Keeps the previous state of chosen environment variables in a map while new values apply, and on
 * destruction feeds that map through the same setter, which undoes the change.
 */
#pragma once

#include <map>
#include <optional>
#include <string>

#include <stdlib.h>

namespace lokmar::test {

// Sets (or, with no value, removes) environment variables for one case and puts back what was
// there before.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::map<std::string, std::optional<std::string>>& variables) {
        for (const auto& [name, value] : variables) {
            const char* old = ::getenv(name.c_str());
            // Copied into a string at once, since the pointer from getenv may not outlive the next
            // setenv. No value records that the variable was absent, so the destructor removes it
            // instead of leaving it empty.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
            set(name, value);
        }
    }
    // For plain strings: an empty one sets the variable to "", it does not remove it.
    explicit ScopedEnvironment(const std::map<std::string, std::string>& variables)
        : ScopedEnvironment(std::map<std::string, std::optional<std::string>>(variables.begin(),
                                                                              variables.end())) {}
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            set(name, value);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    static void set(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace lokmar::test
