/*
 * Checks how choosing a model entry fills the initialisation panel and how option clicks turn into
 * parameter codes. An entry text such as "A) Panel ten" goes to LoadInitialPar, which takes the
 * hexadecimal number before ") ", asks a reader function for keys that start with that number and
 * writes the answers into the panel's cells. AppModelSection stands behind that function and
 * records the keys, so a test can compare the answers shown as well as the questions asked.
 */
#include "link/fieldengine/ModelDefaults.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace lokmar {
namespace {

// An AppModel section: missing keys read "0"; every key asked for is remembered.
struct AppModelSection {
    std::map<std::string, std::string> keys;
    std::vector<std::string> asked;

    // The returned function holds a pointer to this section, so the section must outlive the
    // function. It records the key before the lookup, which means that missing keys appear in the
    // list too.
    AppModelReader Reader() {
        return [this](const std::string& key) {
            asked.push_back(key);
            const auto it = keys.find(key);
            return it == keys.end() ? std::string("0") : it->second;
        };
    }
};

TEST(ModelListEntry, NumberInHexWithoutLeadingZeros) {
    EXPECT_EQ(ModelListEntry(10, "Panel"), "A) Panel");
    // 20 is 0x14, so the entry starts with "14". Reading a number back must use base 16 as well,
    // which is how "A" gives 10.
    EXPECT_EQ(ModelListEntry(20, "Twenty"), "14) Twenty");
    EXPECT_EQ(ModelNumberOfEntryText(" A )x"), -1); // the separator is ") "
    EXPECT_EQ(ModelNumberOfEntryText(" A) x"), 10);
}

TEST(LoadInitialPar, PanelModelReadsItsKeysAndLocksSensorDetectionAndAdministrator) {
    AppModelSection section{{{"AParameter1", "320A000A"},
                             {"AParameter2", "1E0A000A"},
                             {"AParameter3", "0000000A"},
                             {"AReader_type", "Proximity+"}},
                            {}};
    InitPanel panel;
    // A card is put in first so that the check for "FFFFFFFF" below proves an overwrite.
    panel.txtMasterCard[2] = "12345678";
    const ModelChoice choice = LoadInitialPar(panel, "A) Panel ten", section.Reader());

    EXPECT_EQ(choice.model, 10);
    // Comparing the whole list fixes the order of the questions and rules out extra or repeated
    // reads.
    EXPECT_EQ(section.asked, (std::vector<std::string>{"AParameter1", "AParameter2", "AParameter3",
                                                       "AReader_type"}));
    EXPECT_EQ(choice.parameters, (std::array<std::string, 3>{"320A000A", "1E0A000A", "0000000A"}));
    EXPECT_EQ(panel.txtPar[11], "320A000A");
    EXPECT_EQ(panel.txtPar[12], "1E0A000A");
    EXPECT_EQ(panel.txtPar[8], "0000000A");
    EXPECT_EQ(panel.pair(PanelOption::Reader).selected, 1);
    EXPECT_EQ(panel.txtPar[4], "1");
    for (PanelOption locked : {PanelOption::SensorType, PanelOption::Detection,
                               PanelOption::AdminOption, PanelOption::AdminMode}) {
        EXPECT_FALSE(panel.pair(locked).enabled);
    }
    EXPECT_TRUE(panel.pair(PanelOption::Reader).enabled);
    EXPECT_EQ(panel.txtPar[5], "00");
    EXPECT_EQ(panel.txtPar[6], "00"); // with door sensor
    // The reader text here ends in "+", which gives "1" for the other models in the next test. For
    // model 10 the option is "0" in spite of it.
    EXPECT_EQ(panel.txtPar[7], "0");  // option stays off for the panel models
    EXPECT_EQ(panel.txtPar[9], "00");
    EXPECT_EQ(panel.txtMasterCard[2], "FFFFFFFF");
}

TEST(LoadInitialPar, OtherModelsUnlockAndTakeTheAdministratorOptionFromTheReaderText) {
    struct Case {
        const char* entry;
        const char* readerKey;
        const char* reader;
        int model;
        int readerSelected;
        const char* option;
    };
    // The word in the reader text picks the button, MiFARE 0 and Proximity 1, and a "+" turns the
    // administrator option to "1". "C) Twelve" and a text without a number both end as model 0, so
    // their reader key starts with "0".
    for (const Case& c : {Case{"3) Three", "3Reader_type", "MiFARE+", 3, 0, "1"},
                          Case{"3) Three", "3Reader_type", "Proximity", 3, 1, "0"},
                          Case{"C) Twelve", "0Reader_type", "Proximity+", 0, 1, "1"},
                          Case{"no entry", "0Reader_type", "MiFARE", 0, 0, "0"}}) {
        AppModelSection section{{{c.readerKey, c.reader}}, {}};
        InitPanel panel;
        // Loading model 10 first disables the options, so the enabled checks below show a real
        // unlock. The temporary section lives until the end of this statement, long enough for the
        // call.
        LoadInitialPar(panel, "A) Panel", AppModelSection{}.Reader()); // lock first
        const ModelChoice choice = LoadInitialPar(panel, c.entry, section.Reader());
        EXPECT_EQ(choice.model, c.model) << c.entry;
        EXPECT_EQ(panel.pair(PanelOption::Reader).selected, c.readerSelected) << c.reader;
        EXPECT_EQ(panel.txtPar[7], c.option) << c.reader;
        EXPECT_TRUE(panel.pair(PanelOption::AdminOption).enabled);
        EXPECT_TRUE(panel.pair(PanelOption::Detection).enabled);
        EXPECT_EQ(panel.txtPar[6], "01"); // without door sensor
        EXPECT_EQ(panel.txtPar[8], "0");  // a missing parameter shows "0"
    }
}

TEST(LoadInitialPar, AReaderTextWithNeitherWordKeepsTheReaderChoice) {
    InitPanel panel;
    // Button 1 is chosen beforehand so that a silent return to button 0 would be noticed.
    SelectOption(panel, PanelOption::Reader, 1);
    AppModelSection section{{{"2Reader_type", "Keypad"}}, {}};
    LoadInitialPar(panel, "2) Two", section.Reader());
    EXPECT_EQ(panel.pair(PanelOption::Reader).selected, 1);
    EXPECT_EQ(panel.txtPar[4], "1");
    EXPECT_EQ(panel.txtPar[7], "0");
}

TEST(OptionClick, ButtonZeroSelectedGivesTheFirstCodeEverythingElseTheSecond) {
    // Going through the option table covers options added to it later. Index 0 with true is the
    // one combination here that gives code0; index 0 with false and index 1 with true both give
    // code1.
    for (const OptionSpec& spec : PanelOptionSpecs()) {
        InitPanel panel;
        OptionClick(panel, spec.option, 0, true);
        EXPECT_EQ(panel.txtPar[spec.cell], spec.code0) << spec.controlName;
        OptionClick(panel, spec.option, 0, false);
        EXPECT_EQ(panel.txtPar[spec.cell], spec.code1) << spec.controlName;
        OptionClick(panel, spec.option, 1, true);
        EXPECT_EQ(panel.txtPar[spec.cell], spec.code1) << spec.controlName;
    }
    EXPECT_STREQ(SpecOf(PanelOption::HandlePos).code1, "rear");
    EXPECT_EQ(SpecOf(PanelOption::Detection).cell, 6);
}

} // namespace
} // namespace lokmar
