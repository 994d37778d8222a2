#pragma once

#include "db/DbSession.h"
#include "web/mirror/HandleMirrorStore.h"

#include <string>

namespace lokmar {

// The handle mirror on PostgreSQL. Every value travels as a bound parameter.
class PgHandleMirrorStore final : public HandleMirrorStore {
public:
    // Every operation runs on the session's kept connection, which waits after a failure.
    explicit PgHandleMirrorStore(DbSession& session) : session_(session) {}

    bool KeepConnectedHandle(const std::string& handleId) override;
    void RewriteConnectedHandle(const HandleBuffer& handle, int maxCardAddress) override;
    void UpsertHandle(const HandleBuffer& handle) override;
    void RebuildCardLinks(const HandleBuffer& handle, int maxCardAddress) override;
    void CreateMissingCardHolders(const HandleBuffer& handle, int maxCardAddress) override;

private:
    PgConnection& connect() { return session_.connection(); }

    DbSession& session_;
};

} // namespace lokmar
