// The byte-text codecs and the frame value encoder: every conversion reads back as the bytes it
// was made from, and a value put into a frame never becomes a control byte on the wire.
#include "FuzzCheck.h"

#include "core/ByteText.h"
#include "core/CodeText.h"
#include "link/protocol/FrameText.h"

#include <algorithm>
#include <string>

using namespace lokmar;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view raw = fuzz::asText(data, size);

    const std::string pure = CBytetoXX(raw);
    FUZZ_CHECK(pure.size() == 4 * raw.size());
    if (!raw.empty()) {
        FUZZ_CHECK(CPureXXtoBytes(pure) == raw);
    }
    FUZZ_CHECK(CPureXXtoMixXX(pure) == CStringToMixXX(raw));
    FUZZ_CHECK(CMixXXtoString(SafeMixXX(raw)) == raw);
    FUZZ_CHECK(CMixXXtoPureXX(SafeMixXX(raw)) == pure);
    FUZZ_CHECK(ToMixXX(raw) == CStringToMixXX(raw));

    // Arbitrary text read as byte-text: no crash, and escapes only ever shrink it.
    FUZZ_CHECK(CMixXXtoString(raw).size() <= raw.size());
    (void)CPureXXtoBytes(raw);
    (void)HexToDec(raw.substr(0, 16));

    const CommandBody body = SafeFrameValue(raw);
    if (body.ok()) {
        const std::string wire = CMixXXtoString(WrapCommandFrame(body.text).text);
        FUZZ_CHECK(wire.size() == raw.size() + 5);
        for (std::size_t i = 2; i + 3 < wire.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(wire[i]);
            FUZZ_CHECK(c >= 0x20 && c <= 0x7E);
        }
        FUZZ_CHECK(wire.substr(2, raw.size()) == raw);
    } else {
        bool outside = false;
        for (const char c : raw) {
            outside = outside || static_cast<unsigned char>(c) < 0x20 ||
                      static_cast<unsigned char>(c) > 0x7E;
        }
        FUZZ_CHECK(outside);
    }

    // Any text taken as a body: the frame builder refuses it exactly when, read as byte-text, it
    // holds a byte outside 0x20-0x7E; a frame it builds carries its framing bytes only at the ends.
    const CommandFrameText frame = WrapCommandFrame(raw);
    const std::string bodyBytes = CMixXXtoString(raw);
    const bool printable = std::all_of(bodyBytes.begin(), bodyBytes.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7E;
    });
    FUZZ_CHECK(frame.ok() == printable);
    FUZZ_CHECK(frame.ok() ? frame.error.empty() : frame.text.empty() && !frame.error.empty());
    if (frame.ok()) {
        FUZZ_CHECK(CMixXXtoString(frame.text) == "\x11\x02" + bodyBytes + "\x03\r\n");
    }

    FUZZ_CHECK(DecryptCodeText(EncryptCodeText(raw, 2), 2) == raw);
    (void)DecryptCodeText(raw, 2);
    (void)DecryptCodeText(EncryptCodeText(raw, 1), 1);
    return 0;
}
