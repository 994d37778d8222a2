// The web application's request rows: the transaction id and the request text are split into
// fields that join back into the request; an id let through can never pass for another row nor
// shift the fields of a text it is joined to; a setHandle request let through never yields a
// frame the frame builder refuses; the check for text that may become a file name or an INI value;
// answers that fit their column and keep their outcome; the way of request text to UTF-8 and back.
#include "FuzzCheck.h"

#include "db/Utf8Text.h"
#include "link/protocol/HandleCommands.h"
#include "web/RequestTable.h"
#include "web/RequestText.h"

#include <algorithm>
#include <string>

using namespace lokmar;

namespace {

bool HoldsCommaOrControl(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        return c == ',' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
}

bool Builds(const CommandBody& body) {
    return body.ok() && WrapCommandFrame(body.text).ok();
}

void CheckId(const std::string& id, const std::string& request) {
    FUZZ_CHECK(IsSafeTransactionId(id) == !HoldsCommaOrControl(id));
    const std::vector<std::string> joined = SplitRequest(id + "," + request);
    const std::vector<std::string> fields = SplitRequest(request);
    if (IsSafeTransactionId(id)) {
        FUZZ_CHECK(joined.front() == id);
        FUZZ_CHECK(std::equal(joined.begin() + 1, joined.end(), fields.begin(), fields.end()));
    }
}

// Every value a valid setHandle request carries travels in a frame as it is.
void CheckSetHandle(const std::vector<std::string>& fields) {
    if (!IsValidSetHandleRequest(fields)) {
        return;
    }
    FUZZ_CHECK(fields.size() >= 13);
    for (std::size_t field = 3; field <= 6; ++field) {
        FUZZ_CHECK(Builds(CmdWriteField(static_cast<int>(field), fields[field])));
    }
    // The door code reaches the handle only as "00" or "01"; empty or holding a blank, the job
    // keeps the handle's own code.
    FUZZ_CHECK(fields[7].empty() || fields[7] == "00" || fields[7] == "01" ||
               fields[7].find(' ') != std::string::npos);
    for (std::size_t field = 8; field < fields.size(); ++field) {
        FUZZ_CHECK(fields[field].empty() || Builds(CmdWriteCardSlot(0, fields[field])));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const std::string id(input.text(40));
    const std::string request(input.remaining());
    const std::vector<std::string> fields = SplitRequest(request);
    FUZZ_CHECK(fields.size() ==
                   static_cast<std::size_t>(std::count(request.begin(), request.end(), ',')) + 1 ||
               request.empty());
    std::string joined;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        FUZZ_CHECK(fields[i].find(',') == std::string::npos);
        joined += (i ? "," : "") + fields[i];
    }
    FUZZ_CHECK(joined == request);
    CheckId(id, request);
    CheckSetHandle(fields);
    for (const std::string& field : fields) {
        if (IsSafeNameText(field)) {
            FUZZ_CHECK(field.find_first_of(std::string("/\\\r\n\0", 5)) == std::string::npos);
            FUZZ_CHECK(field.find("..") == std::string::npos);
        }
    }
    // An answer always fits the response column; a cut one keeps its start and its outcome.
    for (const std::string& answer :
         {fields.front() + "_fail", std::string(995, 'X') + request + "_fail"}) {
        const std::string fitted = FitAnswer(answer);
        FUZZ_CHECK(fitted.size() <= 1000);
        if (answer.size() <= 1000) {
            FUZZ_CHECK(fitted == answer);
        } else {
            FUZZ_CHECK(fitted.size() == 1000);
            FUZZ_CHECK(fitted.compare(0, 900, answer, 0, 900) == 0);
            FUZZ_CHECK(fitted.compare(fitted.size() - 5, 5, "_fail") == 0);
        }
    }
    FUZZ_CHECK(Utf8HexToLatin1(Latin1ToUtf8Hex(request)) == request);
    return 0;
}
