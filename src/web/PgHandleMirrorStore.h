#pragma once

#include "db/DbGate.h"
#include "db/PgConnection.h"
#include "web/HandleMirrorStore.h"

#include <functional>
#include <string>

namespace lokmar {

// The handle mirror on PostgreSQL. Every value travels as a bound parameter.
class PgHandleMirrorStore final : public HandleMirrorStore {
public:
    // connectionString is read at each operation (the settings may be changed while we run);
    // every connection goes through gate, so the timers wait after a failure.
    PgHandleMirrorStore(std::function<std::string()> connectionString, DbGate& gate);

    // The program's store on ConnectionString of dbConnectSettings().
    static PgHandleMirrorStore ForProgram();

    bool KeepConnectedHandle(const std::string& handleId) override;
    void RewriteConnectedHandle(const HandleBuffer& handle, int maxCardAddress) override;
    void UpsertHandle(const HandleBuffer& handle) override;
    void RebuildCardLinks(const HandleBuffer& handle, int maxCardAddress) override;
    void CreateMissingCardHolders(const HandleBuffer& handle, int maxCardAddress) override;

private:
    PgConnection connect() { return PgConnection(connectionString_(), gate_); }

    std::function<std::string()> connectionString_;
    DbGate& gate_;
};

} // namespace lokmar
