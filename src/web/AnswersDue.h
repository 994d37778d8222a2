#pragma once

#include <map>
#include <string>
#include <vector>

namespace lokmar {

// The answers of rows this instance has claimed, until each has been written. A claimed row is
// never offered again (it left "client_request" with its claim), so an answer that cannot be
// written now (the server gone, the row held locked by the web application) only waits: it runs
// again on the next turn, and a newer answer for the same row replaces it.
class AnswersDue {
public:
    void add(const std::string& id, const std::string& response);

    bool empty() const { return rows_.empty(); }

    struct Write {
        std::string id;
        std::string answer;
        unsigned version = 0;
    };
    std::vector<Write> due() const;
    // The write ran: the answer leaves, unless a newer one came meanwhile.
    void written(const Write& write);
    // The write did not run and stays due; true on the row's first failure (worth a log line).
    bool failed(const Write& write);

private:
    struct Row {
        std::string answer;
        unsigned version = 0;
        bool failedBefore = false;
    };

    std::map<std::string, Row> rows_;
    unsigned nextVersion_ = 0;
};

} // namespace lokmar
