#pragma once

#include <optional>
#include <string>

namespace lokmar {

// The key of the serving lock, a session advisory lock of the database: "Lokm" and "Reqs" in
// ASCII.
inline constexpr int kServingLockClass = 0x4C6F6B6D;
inline constexpr int kServingLockObject = 0x52657173;

// The session that holds the serving lock when this one could not take it, as the server's
// session list shows it.
struct ServingLockHolder {
    std::string pid;             // the server process of that session
    std::string applicationName; // as the session set it; "" when it set none
    std::string clientAddress;   // an address, "local socket", or "not shown" (another role's)

    bool operator==(const ServingLockHolder&) const = default;
};

// What one look at the serving lock found.
struct ServingLookup {
    bool held = false; // this session holds the lock: this instance serves
    // Who holds it instead; none when it was let go between the try and the look.
    std::optional<ServingLockHolder> holder;
    std::string ownApplicationName; // the application_name this session carries
};

// Who the holder is to this instance: an instance of the program carries an application_name
// beginning with kProgramApplicationNamePrefix; one that carries this session's own name is an
// earlier session of this instance (one program folder runs one instance) that the server has
// not yet ended.
enum class ServingLockHolderKind { EarlierSessionOfThisInstance, AnotherInstance, NotTheProgram };
ServingLockHolderKind KindOfHolder(const ServingLockHolder& holder,
                                   const std::string& ownApplicationName);

// The notice for a lock this instance could not take, naming the session that holds it; the
// "Another instance ..." text only when that session is another instance of the program.
std::string NotServingNotice(const ServingLockHolder& holder,
                             const std::string& ownApplicationName);

} // namespace lokmar
