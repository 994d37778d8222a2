#pragma once

#include "db/PgConnection.h"

#include <chrono>
#include <optional>
#include <string>

namespace lokmar::test {

// Plays the web application: leaves requests in request_response as it does, waits for the
// program's answer, and marks the row "client_received" once it has read it. One connection of
// its own for its lifetime.
class WebClient {
public:
    explicit WebClient(const std::string& connectionString);

    // The row as the web application last finds it, in request_response or, once moved,
    // in transaction_history.
    struct Row {
        std::string stage;
        std::optional<std::string> response;
        bool archived = false;
    };

    // Inserts a "client_request" row stamped with time ("YYYY/MM/DD HH:NN:SS"; now when not
    // given); returns its transaction_id.
    std::string Send(const std::string& request, std::optional<std::string> time = std::nullopt);
    std::optional<Row> Find(const std::string& id);
    // Waits for stage "server_response" and returns the answer; nothing after `within`.
    std::optional<std::string> WaitForAnswer(const std::string& id,
                                             std::chrono::milliseconds within);
    // Waits for stage "server_pending".
    bool WaitForPending(const std::string& id, std::chrono::milliseconds within);
    void MarkReceived(const std::string& id);
    // Send, wait for the answer, mark it received: the answer or "<no answer>". The wait only
    // ends a request never answered: a loaded machine may make the program slow to get to it.
    std::string Ask(const std::string& request,
                    std::chrono::milliseconds within = std::chrono::seconds(60));

    // The local time as the web application stamps its rows, seconds added.
    static std::string TimeText(int offsetSeconds = 0);

private:
    PgConnection connection_;
    int sent_ = 0;
};

} // namespace lokmar::test
