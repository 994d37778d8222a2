// The handle configuration file: Import reads any text without a crash, and a file Export wrote
// reads back with every value where it was written; no value can add a key or section.
#include "FuzzCheck.h"

#include "app/panel/rules/ConfigFile.h"
#include "core/CodeText.h"
#include "link/engine/Text.h"

#include <string>

using namespace lokmar;

namespace {

// What Export keeps of a value and Import gives back: blanks trimmed, control bytes dropped.
std::string kept(std::string_view value) {
    std::string text;
    for (const char c : linktext::trimBlanks(value)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F)
            text.push_back(c);
    }
    return linktext::trimBlanks(text);
}

void checkCards(const ConfigFileImport& file) {
    for (const std::string& card : file.userCards) {
        const std::string number = ImportedCardNumber(card);
        FUZZ_CHECK(number.empty() || (SameCard(number, card) && number == CardInUpperCase(card)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const bool models9to11 = input.byte() % 2;
    ConfigFileExport panel;
    panel.name = input.text(24);
    panel.zone = input.text(24);
    panel.rack = input.text(24);
    panel.adminCode = input.text(8);
    panel.userCode = input.text(8);
    panel.adminCard = input.text(10);
    panel.cards[0] = input.text(10);
    panel.cards[49] = input.text(10);
    const std::string_view rest = input.remaining();

    checkCards(ParseConfigFile(rest));
    (void)ProposedConfigFileName(std::string(rest.substr(0, 40)));

    const ConfigFileImport back =
        ParseConfigFile(ConfigFileText(panel, models9to11, LocalDateTime{2026, 12, 17, 9, 0, 0}));
    FUZZ_CHECK(back.name == kept(panel.name));
    FUZZ_CHECK(back.zone == kept(panel.zone));
    FUZZ_CHECK(back.rackId == kept(panel.rack));
    FUZZ_CHECK(back.masterCard == kept(panel.adminCard));
    FUZZ_CHECK(back.userCards[0] == kept(panel.cards[0]));
    FUZZ_CHECK(back.userCards[49] == kept(panel.cards[49]));
    for (std::size_t n = 1; n < 49; ++n)
        FUZZ_CHECK(back.userCards[n].empty());
    FUZZ_CHECK(back.position == "front");
    if (models9to11) {
        FUZZ_CHECK(DecryptCodeText(back.adminCode, 2) == linktext::trimBlanks(panel.adminCode));
        FUZZ_CHECK(DecryptCodeText(back.userCode, 2) == linktext::trimBlanks(panel.userCode));
    } else {
        FUZZ_CHECK(back.adminCode.empty() && back.userCode.empty());
    }
    checkCards(back);
    return 0;
}
