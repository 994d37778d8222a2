#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lokmar {

// The stored form of the database password and the connection string in DBConnect.ini:
// kProtectedPrefix followed by Base64 of a random nonce and the libsodium secretbox of the
// value, sealed with the installation's key. The key is 32 random bytes in kSecretKeyFileName
// beside DBConnect.ini, mode 0600, made on first use.
inline constexpr std::string_view kProtectedPrefix = "SB1:";
inline constexpr const char* kSecretKeyFileName = "DBConnect.key";

// The protected form of clear, with the key of keyFolder (created when missing); nothing when
// no key can be had, so that the caller never falls back to writing clear text.
std::optional<std::string> ProtectSecret(std::string_view clear, const std::string& keyFolder);

// The clear value of a stored text. A text that is not in the protected form is clear text of an
// older file and comes back unchanged; a protected text that this installation's key does not
// open, and the marker with nothing behind it, come back empty.
std::string RevealSecret(std::string_view stored, const std::string& keyFolder);

} // namespace lokmar
