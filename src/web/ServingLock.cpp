/*
 * Sorts the session holding the serving lock into one of three kinds and words the matching
 * notice. NotServingNotice describes the session once, then lets KindOfHolder choose the sentence
 * around it. Both work only on the values passed in.
 */
#include "web/ServingLock.h"

#include "db/ConnectionApplicationName.h"

namespace lokmar {

ServingLockHolderKind KindOfHolder(const ServingLockHolder& holder,
                                   const std::string& ownApplicationName) {
    // Tested before the prefix, since an own name that begins with it would otherwise count as
    // another instance. An empty own name is excluded, or a holder without a name would match it.
    if (!ownApplicationName.empty() && holder.applicationName == ownApplicationName) {
        return ServingLockHolderKind::EarlierSessionOfThisInstance;
    }
    // Searching backwards from position 0 can match only at the start, so a prefix further inside
    // the name does not count.
    return holder.applicationName.rfind(kProgramApplicationNamePrefix, 0) == 0
               ? ServingLockHolderKind::AnotherInstance
               : ServingLockHolderKind::NotTheProgram;
}

std::string NotServingNotice(const ServingLockHolder& holder,
                             const std::string& ownApplicationName) {
    const std::string session = "(pid " + holder.pid + ", application name \"" +
                                holder.applicationName + "\", client address " +
                                holder.clientAddress + ")";
    switch (KindOfHolder(holder, ownApplicationName)) {
    case ServingLockHolderKind::AnotherInstance:
        return "Another instance of the program serves the web requests of this database; this "
               "one serves none while that one runs. Its session: " +
               session;
    case ServingLockHolderKind::EarlierSessionOfThisInstance:
        return "An earlier session of this instance, which the database server has not yet "
               "ended, holds the serving lock of this database; this instance serves no web "
               "request until it ends. That session: " +
               session;
    case ServingLockHolderKind::NotTheProgram:
        break;
    }
    return "A session that is not an instance of the program holds the serving lock of this "
           "database; this instance serves no web request while it does. That session: " +
           session;
}

} // namespace lokmar
