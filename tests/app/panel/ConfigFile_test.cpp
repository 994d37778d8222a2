/*
 * A panel's settings are turned into the text of a configuration file and read back, with the time
 * fixed so the output can be compared byte for byte. Export and import are checked apart, against
 * golden files and handwritten text, and together as a round trip. Parsing returns raw texts;
 * ImportedCardNumber then decides which of them count as cards.
 */
#include "app/panel/rules/ConfigFile.h"
#include "core/AtomicFile.h"
#include "core/CodeText.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

const LocalDateTime kNow{2026, 12, 17, 9, 7, 5, 0, 4};

ConfigFileExport Panel() {
    ConfigFileExport panel;
    // The outer blanks are deliberate input: the round trip expects "Rack door A" without them.
    panel.name = " Rack door A ";
    panel.rack = "Rack 7";
    panel.zone = "Zone 1";
    panel.adminCode = "123456";
    panel.userCode = "654321";
    panel.syncCalendar = true;
    panel.front = false;
    panel.doorSensorDisabled = false;
    panel.normalCardMode = false;
    panel.adminCard = "55555555";
    panel.cards[0] = "12345678";
    panel.cards[49] = "87654321";
    return panel;
}

std::string Golden(const char* name) {
    const auto text =
        ReadWholeFile(std::string(LOKMAR_SOURCE_DIR) + "/tests/app/panel/golden/" + name);
    // A file that cannot be read yields this text, so the comparison fails with a readable message
    // instead of dereferencing an empty optional.
    return text.value_or("(missing golden file)");
}

TEST(ConfigFile, ExportMatchesTheGoldenFilesOfBothLayouts) {
    EXPECT_EQ(ConfigFileText(Panel(), false, kNow), Golden("general.txt"));
    EXPECT_EQ(ConfigFileText(Panel(), true, kNow), Golden("models9to11.txt"));
}

TEST(ConfigFile, ValuesCannotInjectBytesOrLines) {
    ConfigFileExport panel = Panel();
    panel.zone = "A<0D><0A>[UserCard]";
    panel.rack = "x\r\n1=99999999";
    const std::string text = ConfigFileText(panel, false, kNow);
    EXPECT_NE(text.find("zone=A<0D><0A>[UserCard]\r\n"), std::string::npos);
    // The line break is dropped, so the rest stays part of the rack value. Kept, it would start a
    // line of its own reading 1=99999999.
    EXPECT_NE(text.find("rack_id=x1=99999999\r\n"), std::string::npos);
    EXPECT_EQ(ParseConfigFile(text).userCards[0], "12345678");
}

TEST(ConfigFile, ImportReadsWhatExportWrote) {
    const ConfigFileImport file = ParseConfigFile(ConfigFileText(Panel(), true, kNow));
    EXPECT_EQ(file.name, "Rack door A");
    EXPECT_EQ(file.rackId, "Rack 7");
    // The codes come back from the parser still encrypted, so a caller must decrypt them before
    // use.
    EXPECT_EQ(DecryptCodeText(file.adminCode, 2), "123456");
    EXPECT_EQ(DecryptCodeText(file.userCode, 2), "654321");
    EXPECT_EQ(file.syncCalendar, "enable");
    EXPECT_EQ(file.position, "rear");
    // The file states the opposite of the panel flags: doorSensorDisabled false is written as
    // "enable", and so is normalCardMode false for the master card.
    EXPECT_EQ(file.optDoorSensor, "enable");
    EXPECT_EQ(file.optMasterCard, "enable");
    EXPECT_EQ(file.masterCard, "55555555");
    EXPECT_EQ(file.userCards[0], "12345678");
    EXPECT_EQ(file.userCards[49], "87654321");
    EXPECT_EQ(file.userCards[1], "");
}

TEST(ConfigFile, ImportFollowsTheIniRules) {
    const std::string text =
        "[lokmar]\n NAME = first \nname=second\n[UserCard]\n3=1234567\n"
        "4=1234.678\n5=12345678\n[Lokmar]\nzone=late\n[usercard]\n6=11111111\n";
    const ConfigFileImport file = ParseConfigFile(text);
    // Keys match without regard to case and the first one wins. A repeated section is ignored, so
    // neither zone=late nor card 6 is taken. Card keys count from one: key 5 fills userCards[4].
    EXPECT_EQ(file.name, "first");
    EXPECT_EQ(file.zone, "");
    EXPECT_EQ(ImportedCardNumber(file.userCards[2]), "");
    EXPECT_EQ(ImportedCardNumber(file.userCards[3]), "");
    EXPECT_EQ(ImportedCardNumber(file.userCards[4]), "12345678");
    EXPECT_EQ(file.userCards[5], "");
    // Cards as the program writes them, hexadecimal digits and all, come back; in upper case.
    EXPECT_EQ(ImportedCardNumber("0000A1B2"), "0000A1B2");
    EXPECT_EQ(ImportedCardNumber("abcd1234"), "ABCD1234");
    EXPECT_EQ(ImportedCardNumber("FFFFFFFF"), "");
}

TEST(ConfigFile, AnyTextParsesWithoutHarm) {
    std::string noise;
    // The multiplier is odd, so each byte value, zero included, occurs sixteen times, and the
    // noise is the same on every run.
    for (int i = 0; i < 4096; ++i)
        noise.push_back(static_cast<char>((i * 7919) % 256));
    for (const std::string& text : {std::string(), std::string("["), std::string("=\r\n]"), noise,
                                    std::string("[UserCard]\n1") + std::string(70000, '=')}) {
        const ConfigFileImport file = ParseConfigFile(text);
        for (const std::string& card : file.userCards)
            EXPECT_LE(ImportedCardNumber(card).size(), 8u);
    }
}

TEST(ConfigFile, ProposedNameLosesPathParts) {
    EXPECT_EQ(ProposedConfigFileName("LMID-0000000007A"), "LMID-0000000007A.txt");
    EXPECT_EQ(ProposedConfigFileName("../../etc/passwd"), "etcpasswd.txt");
    // Both kinds of slash go, but a single dot inside the name stays, unlike the dots that lead
    // the path above.
    EXPECT_EQ(ProposedConfigFileName("a/./b\\c"), "a.bc.txt");
}

} // namespace
} // namespace lokmar
