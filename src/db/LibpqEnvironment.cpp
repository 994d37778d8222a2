#include "db/LibpqEnvironment.h"

#include <memory>
#include <string>
#include <vector>

#include <libpq-fe.h>
#include <stdlib.h>

namespace lokmar {

namespace {

// The variables that decide where and as whom libpq connects, and those it reads that no
// connection option names; the rest come from libpq itself below.
constexpr const char* kKnownVariables[] = {
    "PGHOST",     "PGHOSTADDR", "PGPORT",        "PGDATABASE",   "PGUSER",       "PGPASSWORD",
    "PGPASSFILE", "PGSERVICE",  "PGSERVICEFILE", "PGSYSCONFDIR", "PGREQUIRESSL", "PGOPTIONS",
};

// Adds the variable of every option this libpq knows, so options of a newer libpq are covered.
std::vector<std::string> libpqVariables() {
    std::vector<std::string> names(std::begin(kKnownVariables), std::end(kKnownVariables));
    const std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(PQconndefaults(),
                                                                               &PQconninfoFree);
    for (auto* option = options.get(); option && option->keyword; ++option) {
        if (option->envvar) {
            names.emplace_back(option->envvar);
        }
    }
    return names;
}

} // namespace

void ForgetLibpqEnvironment() {
    static const std::vector<std::string> names = libpqVariables();
    for (const auto& name : names) {
        if (::getenv(name.c_str())) {
            ::unsetenv(name.c_str());
        }
    }
}

} // namespace lokmar
