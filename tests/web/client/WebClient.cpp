/*
 * Plays the client's side of the request_response table: Send inserts a row, the two waits poll it
 * through Find until its stage has moved on, and MarkReceived closes it. Ask runs these steps in
 * order for one request. Find looks in two tables, because a row may be moved to the history while
 * a test still asks for it. The connection and the counter are shared by the calls without a lock,
 * so one client belongs to one thread.
 */
#include "WebClient.h"

#include "TestServer.h"

#include <ctime>
#include <random>
#include <thread>
#include <unistd.h>

namespace lokmar::test {

// The web application is not the program: its statements wait as long as a loaded machine makes
// them.
WebClient::WebClient(const std::string& connectionString)
    : connection_(connectionString, kTestWaitLimits) {}

// A negative offset gives a time in the past: -60 stamps a row as one minute old.
std::string WebClient::TimeText(int offsetSeconds) {
    const std::time_t now = std::time(nullptr) + offsetSeconds;
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
    return text;
}

std::string WebClient::Send(const std::string& request, std::optional<std::string> time) {
    // The id joins process id, counter and a random number, as in "TRA4711-1-90210". The counter
    // starts again in each client, so two clients in one process are kept apart by the random
    // part, drawn from one generator they share.
    static std::mt19937 random{std::random_device{}()};
    const std::string id = "TRA" + std::to_string(::getpid()) + "-" + std::to_string(++sent_) +
                           "-" + std::to_string(random() % 100000);
    // The values travel as parameters, so quotes in a request need no escaping.
    connection_.exec({"INSERT INTO request_response (transaction_id, transaction_time, "
                      "transaction_request, transaction_stage, transaction_from) VALUES ($1, $2, "
                      "$3, 'client_request', 'webclient')",
                      {id, time ? time : TimeText(), request}});
    return id;
}

std::optional<WebClient::Row> WebClient::Find(const std::string& id) {
    // The live table comes first on purpose: a row moved between the two queries is then found in
    // the history. In the reverse order it could be missed in both.
    for (const char* table : {"request_response", "transaction_history"}) {
        const PgResult rows =
            connection_.exec({std::string("SELECT transaction_stage, transaction_response FROM ") +
                                  table + " WHERE transaction_id = $1",
                              {id}});
        if (rows.rows() > 0) {
            // The first letter tells the tables apart: 't' is transaction_history, so the row is
            // archived.
            Row row{rows.value(0, 0), std::nullopt, table[0] == 't'};
            if (!rows.isNull(0, 1)) {
                row.response = rows.value(0, 1);
            }
            return row;
        }
    }
    return std::nullopt;
}

namespace {
// The condition is tested before the deadline, so it gets at least one look even when within is
// zero.
template <class Done> bool Poll(Done done, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
} // namespace

std::optional<std::string> WebClient::WaitForAnswer(const std::string& id,
                                                    std::chrono::milliseconds within) {
    std::optional<std::string> answer;
    Poll(
        [&] {
            const std::optional<Row> row = Find(id);
            if (row && row->stage == "server_response") {
                // A null response becomes empty text, so an answered request is not taken for one
                // without an answer.
                answer = row->response.value_or("");
                return true;
            }
            return false;
        },
        within);
    return answer;
}

bool WebClient::WaitForPending(const std::string& id, std::chrono::milliseconds within) {
    return Poll(
        [&] {
            const std::optional<Row> row = Find(id);
            return row && row->stage == "server_pending";
        },
        within);
}

void WebClient::MarkReceived(const std::string& id) {
    connection_.exec({"UPDATE request_response SET transaction_stage = 'client_received' WHERE "
                      "transaction_id = $1",
                      {id}});
}

std::string WebClient::Ask(const std::string& request, std::chrono::milliseconds within) {
    const std::string id = Send(request);
    const std::optional<std::string> answer = WaitForAnswer(id, within);
    // An unanswered request keeps its stage; it is not marked as received.
    if (!answer) {
        return "<no answer>";
    }
    MarkReceived(id);
    return *answer;
}

} // namespace lokmar::test
