// Why a setHandle request is refused, as the error log tells it: the field at fault by its name
// and what is wrong with it.
#include "web/RequestText.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

// A valid request with one field changed: 0 the command ... 7 the door code, 8-12 the
// administrator cards, 13 on the user cards.
std::vector<std::string> RequestWith(std::size_t field, const std::string& value) {
    // Fifteen fields, so at() accepts 0 to 14 and throws beyond that. Field 13 holds the only
    // card; the others are empty, which is valid.
    std::vector<std::string> fields{"setHandle", "x",        "LMID-0000000007A",
                                    "Zone 1",    "Rack 7",   "front",
                                    "654321",    "01",       "",
                                    "",          "",         "",
                                    "",          "0BADCAFE", ""};
    fields.at(field) = value;
    return fields;
}

// Each row spoils one field, so the text can name only that one. Slots follow from the field
// number: 8 to 12 are slots 50 to 54, and from 13 on the slot is the field less 13, so field 14 is
// slot 1. In a quoted value "<" appears as its byte token <3C>, which keeps a typed "<03>"
// distinct from a real control byte such as the tab, shown as <09>. For the password even the
// token found is masked as <XX>, since naming it would give away part of the value.
TEST(SetHandleRequestFault, NamesTheFieldAndWhy) {
    struct Case {
        std::size_t field;
        std::string value;
        std::string fault;
    };
    const Case cases[] = {
        {7, "05", R"(the door sensor code "05" is neither "00" nor "01")"},
        {7, "0", R"(the door sensor code "0" is neither "00" nor "01")"},
        {7, "FF<03>", R"(the door sensor code "FF<3C>03>" is neither "00" nor "01")"},
        {3, "Zone 1 is far too long",
         R"(the zone "Zone 1 is far too long" is 22 characters long, more than 16)"},
        {4, "Rack\t7",
         R"(the rack "Rack<09>7" holds a character outside the printable ASCII characters)"},
        {5, "fr<0D>nt", R"(the position "fr<3C>0D>nt" holds the byte-text token <0D>)"},
        // The password is named, never shown.
        {6, "12345678901234567",
         "the new configuration password (not shown) is 17 characters "
         "long, more than 16"},
        {6, "12<0D>34",
         "the new configuration password (not shown) holds the byte-text token "
         "<XX>"},
        {8, "0BADCAF",
         R"(the administrator card for slot 50 "0BADCAF" is not eight upper-case hexadecimal digits)"},
        {12, "0badcafe",
         R"(the administrator card for slot 54 "0badcafe" is not eight upper-case hexadecimal digits)"},
        {14, "0BADCAFEE",
         R"(the user card for slot 1 "0BADCAFEE" is not eight upper-case hexadecimal digits)"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> fields = RequestWith(c.field, c.value);
        // Both functions are asked about the same fields, so the reason given and the verdict
        // cannot drift apart.
        EXPECT_EQ(SetHandleRequestFault(fields), c.fault) << c.value;
        EXPECT_FALSE(IsValidSetHandleRequest(fields)) << c.value;
    }
}

TEST(SetHandleRequestFault, ValidRequestsHaveNone) {
    // An empty door code is accepted, and so is a zero followed by a blank, although "0" alone is
    // refused above.
    for (const std::string door : {"", "00", "01", "0 "}) {
        EXPECT_EQ(SetHandleRequestFault(RequestWith(7, door)), "") << door;
    }
    EXPECT_TRUE(IsValidSetHandleRequest(RequestWith(13, "")));
}

TEST(SetHandleRequestFault, TooFewFieldsAndLongValuesShownShort) {
    std::vector<std::string> twelve = RequestWith(7, "01");
    twelve.resize(12);
    EXPECT_EQ(SetHandleRequestFault(twelve),
              "it has 12 fields, fewer than the 13 a setHandle request needs");
    // Made of valid hexadecimal digits, so only the length is wrong. The message shows the first
    // 32 characters and "..." in place of all 200.
    const std::string longCard(200, 'A');
    EXPECT_EQ(SetHandleRequestFault(RequestWith(13, longCard)),
              "the user card for slot 0 \"" + std::string(32, 'A') +
                  "...\" is not eight upper-case hexadecimal digits");
}

} // namespace
} // namespace lokmar
