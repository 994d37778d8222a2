#pragma once

#include "link/engine/HandleBuffer.h"

#include <string>

namespace lokmar {

// What the discovery asks of the database: whether tbhandle_connected holds a row of handleId.
// When it does not, every row of the table is deleted, since the handle on the bus is a new
// one. Throws (DbError or std::exception) when the answer cannot be had.
class ConnectedHandleCheck {
public:
    virtual ~ConnectedHandleCheck() = default;
    virtual bool KeepConnectedHandle(const std::string& handleId) = 0;
};

// The database side of the handle mirror of the manager identity: the connected-handle table
// that the discovery asks and the rows the synchronisation writes. Each operation throws
// (DbError or std::exception) when the database refuses; the message names the statement that
// failed.
class HandleMirrorStore : public ConnectedHandleCheck {
public:
    // Replaces every row of tbhandle_connected by the one row of the handle image, in one
    // transaction, so the table is never left empty or doubled.
    virtual void RewriteConnectedHandle(const HandleBuffer& handle, int maxCardAddress) = 0;

    // Updates the tbhandle row of the handle, or inserts it when there is none.
    virtual void UpsertHandle(const HandleBuffer& handle) = 0;

    // Replaces the handle's rows of linkcardtohandle and linkmastertohandle by the cards of the
    // image, deletes and inserts in one transaction.
    virtual void RebuildCardLinks(const HandleBuffer& handle, int maxCardAddress) = 0;

    // Inserts a placeholder card holder ("Unknown" "User") into tbuser or tbmaster for every
    // card of the image that its table does not know. One connection for the whole run.
    virtual void CreateMissingCardHolders(const HandleBuffer& handle, int maxCardAddress) = 0;
};

} // namespace lokmar
