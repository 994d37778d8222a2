// The web application's request texts: split into fields that join back into the request, and
// the check for text that may become a file name or an INI value; answers that fit their column
// and keep their outcome; the way of request text to UTF-8 and back.
#include "FuzzCheck.h"

#include "db/Utf8Text.h"
#include "web/RequestTable.h"
#include "web/RequestText.h"

#include <algorithm>
#include <string>

using namespace lokmar;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string request(fuzz::asText(data, size));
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
