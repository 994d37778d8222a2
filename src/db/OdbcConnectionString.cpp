/*
 * Turns ODBC-style connection strings into libpq keyword/value pairs, and writes values and whole
 * strings back in that syntax. One parser feeds both the connection path and the display path, so
 * what is masked for showing is split exactly as it is for connecting. A string the parser rejects
 * yields no parameters at all, not a partial list. For a connection, the pairs are built first and
 * then checked for the attributes it needs. No state is kept between calls.
 */
#include "db/OdbcConnectionString.h"

#include "platform/AsciiCase.h"
#include "platform/TextTrim.h"

#include <algorithm>
#include <array>

namespace lokmar {

namespace {

struct KeywordMapping {
    std::string_view odbc; // lower case
    std::string_view libpq;
};

// Several spellings share one libpq keyword, which is what makes them duplicates of each other
// later. A keyword without an entry here never reaches libpq.
constexpr std::array kKeywordMap{
    KeywordMapping{"server", "host"},     KeywordMapping{"servername", "host"},
    KeywordMapping{"port", "port"},       KeywordMapping{"database", "dbname"},
    KeywordMapping{"uid", "user"},        KeywordMapping{"username", "user"},
    KeywordMapping{"pwd", "password"},    KeywordMapping{"password", "password"},
    KeywordMapping{"sslmode", "sslmode"},
};

// Reads a braced value starting at text[pos] == '{'; on success pos is just past the closing
// brace.
std::optional<std::string> readBracedValue(std::string_view text, std::size_t& pos) {
    std::string value;
    for (std::size_t i = pos + 1; i < text.size(); ++i) {
        if (text[i] != '}') {
            value += text[i];
            continue;
        }
        // A doubled brace stands for one and does not end the value: "{a}}b}" gives "a}b". The
        // second brace is skipped so that it is not taken for the end.
        if (i + 1 < text.size() && text[i + 1] == '}') {
            value += '}';
            ++i;
            continue;
        }
        pos = i + 1;
        return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<OdbcAttribute>> ParseOdbcConnectionString(std::string_view text) {
    std::vector<OdbcAttribute> attributes;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t equals = text.find('=', pos);
        const std::size_t semicolon = text.find(';', pos);
        // Without a semicolon, find gives npos, the largest value, so the comparison also holds
        // for the last attribute. In "a;b=1" the semicolon at 1 comes before the equals sign at 3,
        // so "a" has no value and the string is refused.
        if (equals == std::string_view::npos || semicolon < equals) {
            // Only blanks may stand between two separators.
            const std::size_t end = std::min(semicolon, text.size());
            if (!TrimSpacesAndTabs(text.substr(pos, end - pos)).empty()) {
                return std::nullopt;
            }
            // At the end of the text this puts pos one past its size, which ends the loop; substr
            // is not reached with it.
            pos = end + 1;
            continue;
        }
        OdbcAttribute attribute{std::string(TrimSpacesAndTabs(text.substr(pos, equals - pos))), {}};
        if (attribute.keyword.empty()) {
            return std::nullopt;
        }
        pos = equals + 1;
        // Only a brace directly after the equals sign opens a braced value. After a blank it is
        // ordinary text, and the value ends at the next semicolon.
        if (pos < text.size() && text[pos] == '{') {
            auto value = readBracedValue(text, pos);
            if (!value) {
                return std::nullopt;
            }
            attribute.value = std::move(*value);
            const std::size_t end = std::min(text.find(';', pos), text.size());
            if (!TrimSpacesAndTabs(text.substr(pos, end - pos)).empty()) {
                return std::nullopt;
            }
            pos = end + 1;
        } else {
            const std::size_t end = std::min(text.find(';', pos), text.size());
            attribute.value = std::string(text.substr(pos, end - pos));
            pos = end + 1;
        }
        attributes.push_back(std::move(attribute));
    }
    return attributes;
}

std::string QuoteOdbcValue(std::string_view value) {
    // The parser keeps outer blanks of a plain value, but a value with a leading blank is braced
    // all the same. An empty value stays empty.
    const bool needsBraces = value.find_first_of(";{}=") != std::string_view::npos ||
                             (!value.empty() && (value.front() == ' ' || value.front() == '\t'));
    return needsBraces ? BracedOdbcValue(value) : std::string(value);
}

std::string BracedOdbcValue(std::string_view value) {
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}') {
            out += '}';
        }
    }
    out += '}';
    return out;
}

std::optional<PgConnectParams> PgParamsFromConnectionString(std::string_view connectionString) {
    auto attributes = ParseOdbcConnectionString(connectionString);
    if (!attributes) {
        return std::nullopt;
    }
    PgConnectParams params;
    for (const auto& attribute : *attributes) {
        const std::string keyword = LowerAscii(attribute.keyword);
        const auto mapping = std::find_if(kKeywordMap.begin(), kKeywordMap.end(),
                                          [&](const auto& m) { return m.odbc == keyword; });
        if (mapping == kKeywordMap.end()) {
            continue;
        }
        // Compared by libpq keyword, so "Server=a;Servername=b" keeps host a. An empty first value
        // counts too: "Uid=;Username=x" leaves user empty.
        const bool alreadySet = std::any_of(
            params.begin(), params.end(), [&](const auto& p) { return p.first == mapping->libpq; });
        if (!alreadySet) {
            params.emplace_back(mapping->libpq, attribute.value);
        }
    }
    // None of these three is in the keyword map, so the connection string cannot set or override
    // them.
    params.emplace_back("connect_timeout", std::to_string(kConnectTimeoutSeconds));
    params.emplace_back("client_encoding", kClientEncoding);
    params.emplace_back("passfile", kNoPasswordFile);
    return params;
}

std::string MissingConnectionAttributes(const PgConnectParams& params) {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 3> required{{
        {"host", "Server"},
        {"dbname", "Database"},
        {"user", "Uid"},
    }};
    // Names are reported as the connection string spells them: an empty dbname and no user give
    // "Database, Uid".
    std::string missing;
    for (const auto& [keyword, attribute] : required) {
        const bool given = std::any_of(params.begin(), params.end(), [&](const auto& p) {
            return p.first == keyword && !p.second.empty();
        });
        if (!given) {
            missing += (missing.empty() ? "" : ", ") + std::string(attribute);
        }
    }
    return missing;
}

std::string MaskConnectionPassword(std::string_view connectionString) {
    constexpr const char* kMask = "****";
    const auto attributes = ParseOdbcConnectionString(connectionString);
    if (!attributes) {
        return kMask;
    }
    std::string shown;
    for (const auto& attribute : *attributes) {
        // Lower-cased only for the comparison; the output keeps the keyword as written, so
        // "PWD={a;b}" is shown as "PWD=****;".
        const std::string keyword = LowerAscii(attribute.keyword);
        const bool secret = keyword == "pwd" || keyword == "password";
        // Values with blanks keep their braces, as such values are usually written.
        const std::string value = attribute.value.find(' ') == std::string::npos
                                      ? QuoteOdbcValue(attribute.value)
                                      : BracedOdbcValue(attribute.value);
        shown += attribute.keyword + "=" + (secret ? kMask : value) + ";";
    }
    return shown;
}

} // namespace lokmar
