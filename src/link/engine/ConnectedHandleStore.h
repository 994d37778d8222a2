#pragma once

#include <string>

namespace lokmar {

// The rows of the connected handle that the reply parser keeps up to date in the manager
// identity. The database layer implements these writers; each does nothing for an empty,
// all-"F" or "-" handle ID and reports no failure to the parser.
class ConnectedHandleStore {
public:
    virtual ~ConnectedHandleStore() = default;
    virtual void UpdateHandleConnectedFieldOne(const std::string& fieldName,
                                               const std::string& value,
                                               const std::string& handleId) = 0;
    virtual void UpdateHandleField(const std::string& fieldName, const std::string& value,
                                   const std::string& handleId) = 0;
    virtual void UpdateLinkCardToHandleOne(const std::string& cardAddress,
                                           const std::string& cardId,
                                           const std::string& handleId) = 0;
    virtual void UpdateLinkMasterToHandleOne(const std::string& cardAddress,
                                             const std::string& cardId,
                                             const std::string& handleId) = 0;
    virtual std::string GenCardDataList(const std::string& handleId) = 0;
    virtual std::string GenMasterCardDataList(const std::string& handleId) = 0;
    virtual void UpdateCardDataToHandleConnectedOne(const std::string& handleId,
                                                    const std::string& list) = 0;
    virtual void UpdateMasterCardDataToHandleConnectedOne(const std::string& handleId,
                                                          const std::string& list) = 0;
};

} // namespace lokmar
