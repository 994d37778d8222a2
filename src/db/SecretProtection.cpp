/*
 * Seals short secrets into printable text and opens them again, using libsodium's secretbox and a
 * key file in the given folder. Sealing reads the key, or creates it when it cannot be read, puts
 * nonce, MAC and ciphertext into one buffer and writes that as Base64 behind the prefix. Revealing
 * goes the same way backwards but never creates a key, since a new one could not open what an
 * older one sealed. The key is read from disk on each call, so the file is the only state that
 * calls share.
 */
#include "db/SecretProtection.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lokmar {

namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

bool sodiumReady() {
    // The static initialiser runs once, even with several threads. sodium_init gives 1 when the
    // library was already initialised, so only a negative result counts as failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string keyPath(const std::string& keyFolder) {
    return (std::filesystem::path(keyFolder.empty() ? "." : keyFolder) / kSecretKeyFileName)
        .string();
}

std::optional<Key> readKey(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return std::nullopt;
    }
    Key key{};
    // One byte more than the key, so that a file that is too long shows: with a 32-byte key, a
    // longer file reads as 33 and is refused just like a short one.
    std::array<unsigned char, crypto_secretbox_KEYBYTES + 1> buffer{};
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got != static_cast<ssize_t>(key.size())) {
        return std::nullopt;
    }
    std::copy_n(buffer.begin(), key.size(), key.begin());
    sodium_memzero(buffer.data(), buffer.size());
    return key;
}

// Writes a fresh key under a temporary name and links it into place, so that two processes
// starting together end up with the same key and no reader sees half a key.
std::optional<Key> createKey(const std::string& path) {
    Key key{};
    randombytes_buf(key.data(), key.size());
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    {
        // The mode passed to open counts only when the file is created, so fchmod also sets it on
        // a leftover of the same name. fsync comes before the link, so that the final name does
        // not appear before the key is on disk.
        UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (fd.get() < 0 || ::fchmod(fd.get(), 0600) != 0 ||
            ::write(fd.get(), key.data(), key.size()) != static_cast<ssize_t>(key.size()) ||
            ::fsync(fd.get()) != 0) {
            ::unlink(temporary.c_str());
            return std::nullopt;
        }
    }
    // link fails when path exists, where rename would replace it; the first key therefore stays,
    // and with it everything sealed under it.
    const bool linked = ::link(temporary.c_str(), path.c_str()) == 0;
    ::unlink(temporary.c_str());
    if (!linked) {
        return readKey(path); // another process was first
    }
    return key;
}

std::optional<std::vector<unsigned char>> decodeBase64(std::string_view text) {
    std::vector<unsigned char> bytes(text.size());
    size_t length = 0;
    // Base64 shrinks, so text.size() bytes are always enough. No characters are set to be ignored
    // and no end pointer is given, so a space or trailing rubbish makes the decoding fail.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

} // namespace

std::optional<std::string> ProtectSecret(std::string_view clear, const std::string& keyFolder) {
    if (!sodiumReady()) {
        return std::nullopt;
    }
    const std::string path = keyPath(keyFolder);
    auto key = readKey(path);
    if (!key) {
        key = createKey(path);
    }
    if (!key) {
        return std::nullopt;
    }
    // For a clear text of 10 bytes: 24 nonce + 16 MAC + 10 = 50 bytes, which become 68 Base64
    // characters, or 72 with the prefix.
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                      clear.size());
    unsigned char* nonce = sealed.data();
    // A nonce must not repeat under one key. A fresh one each time also makes equal secrets look
    // different when stored.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(clear.data()), clear.size(), nonce,
                          key->data());
    sodium_memzero(key->data(), key->size());

    std::string encoded(sodium_base64_ENCODED_LEN(sealed.size(), sodium_base64_VARIANT_ORIGINAL),
                        '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), sealed.data(), sealed.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    encoded.resize(encoded.size() - 1); // the terminating NUL
    return std::string(kProtectedPrefix) + encoded;
}

std::string RevealSecret(std::string_view stored, const std::string& keyFolder) {
    if (!stored.starts_with(kProtectedPrefix) || !sodiumReady()) {
        return std::string(stored);
    }
    const std::string_view encoded = stored.substr(kProtectedPrefix.size());
    if (encoded.empty()) {
        return {}; // the marker alone: a protected value that holds nothing
    }
    const auto sealed = decodeBase64(encoded);
    // This check also keeps the unsigned subtraction below from wrapping. Exactly 40 bytes is
    // valid: a sealed empty text.
    if (!sealed || sealed->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return std::string(stored); // not our form after all: clear text that looks alike
    }
    auto key = readKey(keyPath(keyFolder));
    if (!key) {
        return {};
    }
    std::string clear(sealed->size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES,
                      '\0');
    // The MAC is checked as part of opening, so a different key or a changed byte gives a failure
    // and not garbled text.
    const int opened = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()),
                                                  sealed->data() + crypto_secretbox_NONCEBYTES,
                                                  sealed->size() - crypto_secretbox_NONCEBYTES,
                                                  sealed->data(), key->data());
    sodium_memzero(key->data(), key->size());
    return opened == 0 ? clear : std::string();
}

} // namespace lokmar
