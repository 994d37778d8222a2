/*
 * Checks how connection strings are taken apart, built, filled from templates, turned into libpq
 * parameters and masked for showing. Most cases turn on one rule: a value in braces may hold
 * semicolons, and a closing brace inside it is written twice. Quoting and parsing have to agree on
 * it, or a password could bring in attributes of its own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/DBConnectFile.h"
#include "db/DBConnectSettings.h"
#include "db/OdbcConnectionString.h"

namespace lokmar {
namespace {

using ::testing::Contains;
using ::testing::Pair;

// Gives the first match. The "<unset>" answer keeps an absent keyword apart from one with an empty
// value.
std::string paramOf(const PgConnectParams& params, const std::string& keyword) {
    for (const auto& [k, v] : params) {
        if (k == keyword) {
            return v;
        }
    }
    return "<unset>";
}

TEST(OdbcConnectionStringTest, ParsesPlainAndBracedValuesByOdbcRules) {
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    // Blanks are trimmed from keywords but kept in values, so " Uid = u " gives "Uid" and " u ".
    // The empty part between two semicolons is skipped, and "{x}}y}" reads as "x}y".
    const std::vector<Case> cases{
        {"Driver={PostgreSQL UNICODE};Server=db;Port=5432;",
         {{"Driver", "PostgreSQL UNICODE"}, {"Server", "db"}, {"Port", "5432"}}},
        {"Pwd={a;b=c}", {{"Pwd", "a;b=c"}}},
        {"Pwd={x}}y};Uid=u", {{"Pwd", "x}y"}, {"Uid", "u"}}},
        {" Uid = u ;;Pwd=", {{"Uid", " u "}, {"Pwd", ""}}},
        {"Pwd={}", {{"Pwd", ""}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseOdbcConnectionString(c.text);
        ASSERT_TRUE(parsed) << c.text;
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& a : *parsed) {
            got.emplace_back(a.keyword, a.value);
        }
        EXPECT_EQ(got, c.expected) << c.text;
    }
}

TEST(OdbcConnectionStringTest, RefusesMalformedStrings) {
    // In turn: a brace never closed, text after the closing brace, no keyword, no equals sign, and
    // a good attribute followed by a bad part, which spoils the whole string.
    for (const std::string text : {"Pwd={open", "Pwd={a}b;", "=x;", "justtext", "a=1;junk;"}) {
        EXPECT_FALSE(ParseOdbcConnectionString(text)) << text;
        EXPECT_FALSE(PgParamsFromConnectionString(text)) << text;
    }
}

TEST(OdbcConnectionStringTest, QuotedValuesComeBackUnchanged) {
    for (const std::string value :
         {"plain", "", "a;b", "}{", "x}}", "{lead", " blank", "Pwd=evil;Server=other", "'\"\\"}) {
        const auto parsed = ParseOdbcConnectionString("Pwd=" + QuoteOdbcValue(value) + ";Uid=u");
        ASSERT_TRUE(parsed) << value;
        // Exactly two attributes show that the value neither swallowed the Uid behind it nor split
        // into more.
        ASSERT_EQ(parsed->size(), 2u) << value;
        EXPECT_EQ((*parsed)[0].value, value);
    }
}

TEST(OdbcConnectionStringTest, MapsToLibpqKeywordsFirstOccurrenceWins) {
    const auto params = PgParamsFromConnectionString(
        "Driver={PostgreSQL UNICODE};Server=h1;Port=5433;Database=d b;Uid=u;Pwd={p;w};"
        "SERVER=h2;Pwd=second;Foo=bar;sslmode=disable");
    ASSERT_TRUE(params);
    EXPECT_EQ(paramOf(*params, "host"), "h1");
    EXPECT_EQ(paramOf(*params, "port"), "5433");
    EXPECT_EQ(paramOf(*params, "dbname"), "d b");
    EXPECT_EQ(paramOf(*params, "user"), "u");
    EXPECT_EQ(paramOf(*params, "password"), "p;w");
    EXPECT_EQ(paramOf(*params, "sslmode"), "disable");
    EXPECT_EQ(paramOf(*params, "connect_timeout"), std::to_string(kConnectTimeoutSeconds));
    // With a password file set, libpq does not fall back to the user's own .pgpass when the string
    // has no password.
    EXPECT_EQ(paramOf(*params, "passfile"), kNoPasswordFile);
    EXPECT_EQ(paramOf(*params, "client_encoding"), "LATIN1");
    EXPECT_EQ(paramOf(*params, "Foo"), "<unset>");
    // The nine checked keywords are all there is: the second SERVER and Pwd add no entries, and
    // Foo is left out.
    EXPECT_EQ(params->size(), 9u);
    EXPECT_EQ(MissingConnectionAttributes(*params), "");
}

TEST(OdbcConnectionStringTest, NamesTheMissingServerDatabaseAndUid) {
    // A single blank counts as a value, so "Database= " is not missing while "Server=" is.
    // Servername and UserName are accepted as other names for Server and Uid.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "Server, Database, Uid"},
        {"Server=;Database= ;Uid=u", "Server"},
        {"Server=h;Port=1;Pwd=p", "Database, Uid"},
        {"Servername=h;Database=d;UserName=u", ""},
    };
    for (const auto& [text, missing] : cases) {
        EXPECT_EQ(MissingConnectionAttributes(*PgParamsFromConnectionString(text)), missing)
            << text;
    }
}

TEST(OdbcConnectionStringTest, PasswordWithDelimitersCannotAddAttributes) {
    const std::string password = "x;Server=evil.example;Port=1}";
    const std::string admin = AdminConnectionTemplate(
        {"db.local", "lokmar", "owner", password, "5432", "{PostgreSQL UNICODE}"});
    const std::string filled = FillConnectionTemplate(
        kDefaultConnectionTemplate, {"db.local", "5432", "lokmar", "owner", password, "/opt"});
    // Both ways of building a string must keep the password in one piece: the administrator's, and
    // the default template filled in.
    for (const auto& text : {admin, filled}) {
        const auto params = PgParamsFromConnectionString(text);
        ASSERT_TRUE(params) << text;
        EXPECT_EQ(paramOf(*params, "host"), "db.local") << text;
        EXPECT_EQ(paramOf(*params, "port"), "5432") << text;
        EXPECT_EQ(paramOf(*params, "password"), password) << text;
    }
    // Of the three closing braces, the first two are the password's own one doubled and the third
    // ends the value.
    EXPECT_EQ(admin, "Driver={PostgreSQL UNICODE};Server=db.local;Port=5432;Database=lokmar;"
                     "Uid=owner;Pwd={x;Server=evil.example;Port=1}}};");
}

TEST(OdbcConnectionStringTest, TemplateFillsEachPlaceholderOnceAndKeepsBracedSlots) {
    // The host is itself the text of a placeholder. It stays as it is, because filled-in text is
    // not searched again; a second pass would put the password into Server. Placeholder names are
    // matched by case, so [host] remains.
    const ConnectionValues values{"[UserPassword]", "5432", "db", "u", "s}cret", "/data"};
    EXPECT_EQ(FillConnectionTemplate("Server=[Host];Pwd={[UserPassword]};Path=[DatabasePath];"
                                     "[unknown];[host]",
                                     values),
              "Server=[UserPassword];Pwd={s}}cret};Path=/data;[unknown];[host]");
}

TEST(AdminConnectionTemplateTest, EmptyDriverTakesTheStoredConnectionString) {
    // The login's last field is the driver. When it is empty, the stored string is used whole and
    // the other fields count for nothing; with a driver given, the string is built from the
    // fields.
    dbConnectSettings().ConnectionString = "Server=stored;";
    EXPECT_EQ(AdminConnectionTemplate({"h", "d", "u", "p", "1", ""}), "Server=stored;");
    EXPECT_THAT(
        *PgParamsFromConnectionString(AdminConnectionTemplate({"h", "d", "u", "p", "1", "X"})),
        Contains(Pair("host", "h")));
    dbConnectSettings() = {};
}

TEST(MaskConnectionPasswordTest, TheWholePasswordAttributeIsHiddenBracesIncluded) {
    // Every password attribute is masked, under either keyword and in any case, and "}}" does not
    // end the value early. In the last row the brace never closes, so the password's end is
    // unknown and the whole text is hidden.
    const struct {
        const char* shown;
        const char* masked;
    } cases[] = {
        {"Driver={PostgreSQL UNICODE};Server=h;Pwd={a;b}}c};Uid=u;",
         "Driver={PostgreSQL UNICODE};Server=h;Pwd=****;Uid=u;"},
        {"Server=h;password=plain;PWD={x}", "Server=h;password=****;PWD=****;"},
        {"Server=h;Pwd={unterminated;secret", "****"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MaskConnectionPassword(c.shown), c.masked) << c.shown;
    }
}

} // namespace
} // namespace lokmar
