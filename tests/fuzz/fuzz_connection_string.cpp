// The connection-string parser: any text parses or is refused without a crash, a quoted value
// reads back exactly, and no value can add an attribute of its own.
#include "FuzzCheck.h"

#include "db/OdbcConnectionString.h"

#include <string>

using namespace lokmar;

namespace {

std::string valueOf(const PgConnectParams& params, const std::string& keyword) {
    for (const auto& [key, value] : params)
        if (key == keyword)
            return value;
    return "<missing>";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const std::string password(input.text(64));
    const std::string user(input.text(32));
    const std::string_view rest = input.remaining();

    (void)ParseOdbcConnectionString(rest);
    (void)PgParamsFromConnectionString(rest);

    // A password and user name written by the program come back whole, and nothing in them
    // becomes another attribute (a second Server, a Database).
    const std::string text = "Driver={PostgreSQL Unicode};Server=db.example;Port=5432;"
                             "Database=lokmar;Uid=" +
                             QuoteOdbcValue(user) + ";Pwd=" + QuoteOdbcValue(password) + ";";
    const std::optional<std::vector<OdbcAttribute>> attributes = ParseOdbcConnectionString(text);
    FUZZ_CHECK(attributes.has_value());
    FUZZ_CHECK(attributes->size() == 6);
    FUZZ_CHECK((*attributes)[4].value == user);
    FUZZ_CHECK((*attributes)[5].value == password);
    const std::optional<PgConnectParams> params = PgParamsFromConnectionString(text);
    FUZZ_CHECK(params.has_value());
    FUZZ_CHECK(valueOf(*params, "host") == "db.example");
    FUZZ_CHECK(valueOf(*params, "dbname") == "lokmar");
    if (!password.empty()) {
        FUZZ_CHECK(valueOf(*params, "password") == password);
    }
    return 0;
}
