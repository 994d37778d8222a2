#pragma once

namespace lokmar {

// Takes every environment variable through which libpq fills settings a connection string
// leaves out (PGHOST, PGHOSTADDR, PGUSER, PGPASSWORD, PGDATABASE, PGSERVICE, PGSERVICEFILE,
// PGSYSCONFDIR, the SSL and option variables, ...) out of this process, so a connection goes
// only where its connection string says. Does nothing when none is set.
void ForgetLibpqEnvironment();

} // namespace lokmar
