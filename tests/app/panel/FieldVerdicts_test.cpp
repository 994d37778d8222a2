/*
 * Checks the functions that judge the panel's fields, using plain values and no window or handle.
 * The text, card and passcode checks reduce a field to a small integer: 0 for empty or not
 * applicable, 1 for accepted, higher for a refusal. PanelStatus takes six such integers and a
 * model index and picks one message number, and ActionButtonsFor turns overall validity into
 * enabled flags. The tests share no state, so they can run in any order.
 */
#include "app/panel/rules/FieldVerdicts.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

TEST(FieldVerdicts, TextFieldsAreEmptyValidOrRefused) {
    // The limit is 16 characters: the 16-digit row passes and the 17-digit one is refused. A lone
    // space is refused, not trimmed to empty.
    const std::pair<const char*, int> cases[] = {{"", 0},
                                                 {"Zone_1-a/b.c", 1},
                                                 {"A<0D>B", 1},
                                                 {"1234567890123456", 1},
                                                 {"12345678901234567", 2},
                                                 {"Zone 1", 2},
                                                 {"a#b", 2},
                                                 {"a&b", 2},
                                                 {"a;b", 2},
                                                 {"a'b", 2},
                                                 {"a\"b", 2},
                                                 {"a\\b", 2},
                                                 {"caf\xE9", 2},
                                                 {" ", 2}};
    for (const auto& [text, state] : cases)
        EXPECT_EQ(TextFieldState(text), state) << text;
}

TEST(FieldVerdicts, AdministratorCardCodes) {
    struct Case {
        bool dual, answers;
        const char* text;
        bool inUserSlot;
        int code;
    };
    // The first two rows show the order of the checks: without dual card the malformed "1234"
    // still gives 0, and with no handle answering even a good number gives 7. Length comes before
    // content, so seven digits give 2 while eight characters with a letter give 6.
    const Case cases[] = {
        {false, true, "1234", false, 0},     {true, false, "12345678", false, 7},
        {true, true, "", false, 0},          {true, true, "1234567", false, 2},
        {true, true, "123456789", false, 2}, {true, true, "1234567A", false, 6},
        {true, true, "1234.678", false, 6},  {true, true, "00000000", false, 4},
        {true, true, "12345678", true, 3},   {true, true, "12345678", false, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckAdminCardNo({c.dual, c.answers, c.text, c.inUserSlot}), c.code) << c.text;
    }
    // The administrator card the handle holds, or a file carried, is judged as the handle
    // reports cards: hexadecimal digits are valid.
    for (const auto& [text, code] :
         {std::pair{"5A5A0B0B", 1}, {"5a5a0b0b", 1}, {"5A5A0B0G", 6}, {"00000000", 4}})
        EXPECT_EQ(CheckAdminCardNo({true, true, text, false, CardOrigin::FromHandle}), code)
            << text;
}

TEST(FieldVerdicts, PasscodePairCodes) {
    struct Case {
        const char* fresh;
        const char* confirmation;
        int code;
    };
    // The code combines the shape of both entries, each empty, six digits or malformed. A
    // malformed new code gives 6, 7 or 8 as the confirmation is empty, good or malformed; 9 needs
    // two good codes that differ.
    const Case cases[] = {
        {"", "", 0},
        {"123456", "123456", 1},
        {"", "12345", 2},
        {"123456", "", 3},
        {"", "123456", 4},
        {"123456", "12a456", 5},
        {"12345", "", 6},
        {"12345", "123456", 7},
        {"12345", "1234567", 8},
        {"123456", "123457", 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PasscodePairCode(c.fresh, c.confirmation), c.code)
            << c.fresh << " / " << c.confirmation;
        // Codes 0 and 1 both pass, so leaving the pair empty is no error.
        EXPECT_EQ(CheckPasscodePair(c.fresh, c.confirmation), c.code <= 1);
    }
    // The 13th character of the trimmed password marks codes that must be set.
    EXPECT_EQ(PasscodePairState("", "", "123456", "  1234561234561  "), 6);
    EXPECT_EQ(PasscodePairState("", "", "123456", "1234561234560"), 0);
    // The 13th character is 1 here too, but a half-filled pair keeps its own code 3.
    EXPECT_EQ(PasscodePairState("123456", "", "123456", "1234561234561"), 3);
}

// An empty pair keeps the current code, which Apply then writes: the tick refuses the pair when
// that code is not six digits, as Apply refuses the batch.
TEST(FieldVerdicts, EmptyPairIsJudgedByTheCodeApplyKeeps) {
    // "12 456" has six characters and still fails, since each must be a digit. The password passed
    // below has only 12 characters, so the rule on the 13th cannot cause the 6.
    const struct {
        const char* current;
        int state;
    } cases[] = {{"123456", 0}, {"ABCDEF", 6}, {"12345", 6}, {"", 6}, {"12 456", 6}};
    for (const auto& c : cases)
        EXPECT_EQ(PasscodePairState("", "", c.current, "ABCDEFGHIJKL"), c.state) << c.current;
    EXPECT_EQ(PasscodePairState("654321", "654321", "ABCDEF", "ABCDEFGHIJKL"), 1)
        << "a new code replaces the current one";
}

TEST(FieldVerdicts, PasscodeDisplayFollowsTheCode) {
    EXPECT_EQ(PasscodePairDisplay(0).newCode, Indicator::Hidden);
    EXPECT_EQ(PasscodePairDisplay(1).confirmation, Indicator::Tick);
    // These codes put the fault on the confirmation, so the new code keeps its tick even for 2 and
    // 4, where it is empty.
    for (int code : {2, 3, 4, 5, 9}) {
        const PairDisplay d = PasscodePairDisplay(code);
        EXPECT_EQ(d.newCode, Indicator::Tick);
        EXPECT_EQ(d.confirmation, Indicator::Cross);
        EXPECT_FALSE(d.newCodeRed);
        EXPECT_TRUE(d.confirmationRed);
    }
    // A malformed new code turns both boxes red, even for 7, where the confirmation is well
    // formed.
    for (int code : {6, 7, 8}) {
        const PairDisplay d = PasscodePairDisplay(code);
        EXPECT_EQ(d.newCode, Indicator::Cross);
        EXPECT_TRUE(d.newCodeRed && d.confirmationRed);
    }
}

TEST(FieldVerdicts, StatusLineTakesTheFirstFailingField) {
    struct Case {
        int model;
        PanelFieldStates states;
        StatusVerdict verdict;
    };
    const auto states = [](int name, int zone, int rack, int admin, int user, int card) {
        return PanelFieldStates{name, zone, rack, admin, user, card};
    };
    // Model 1 is judged by zone, rack and card, models 10 and 11 by name and the two passcode
    // pairs. Models 12 and -1 give 48 although each state is 1. Only message 33 carries the card
    // number.
    const Case cases[] = {
        {1, states(2, 1, 1, 9, 9, 0), {true, 51, ""}},  // other group's states ignored
        {1, states(1, 0, 1, 1, 1, 1), {false, 49, ""}}, // zone empty
        {1, states(1, 2, 0, 1, 1, 1), {false, 49, ""}}, // rack comes first
        {1, states(1, 2, 1, 1, 1, 1), {false, 48, ""}}, // zone refused
        {1, states(1, 1, 1, 1, 1, 2), {false, 32, ""}}, // card length
        {1, states(1, 1, 1, 1, 1, 3), {false, 33, "12345678"}},
        {1, states(1, 1, 1, 1, 1, 4), {false, 31, ""}},
        {1, states(1, 1, 1, 1, 1, 7), {false, 32, ""}},  // no handle answers
        {10, states(2, 0, 1, 1, 1, 9), {false, 48, ""}}, // name refused
        {10, states(0, 1, 1, 1, 1, 1), {false, 49, ""}},
        {10, states(1, 1, 1, 6, 1, 1), {false, 53, ""}},
        {10, states(1, 1, 1, 1, 9, 1), {false, 54, ""}},
        {11, states(1, 1, 1, 0, 1, 7), {true, 51, ""}}, // an empty pair is valid
        {12, states(1, 1, 1, 1, 1, 1), {false, 48, ""}},
        {-1, states(1, 1, 1, 1, 1, 1), {false, 48, ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelStatus(c.model, c.states, "12345678"), c.verdict) << c.model;
}

TEST(FieldVerdicts, ButtonsFollowValidityUnlessApplyRuns) {
    EXPECT_EQ(ActionButtonsFor(true, false),
              (ActionButtonStates{true, true, true, true, true, true}));
    // The fifth flag stays on with refused fields and goes off only while Apply runs.
    EXPECT_EQ(ActionButtonsFor(false, false),
              (ActionButtonStates{false, false, false, false, true, false}));
    EXPECT_EQ(ActionButtonsFor(true, true),
              (ActionButtonStates{false, false, false, false, false, false}));
}

} // namespace
} // namespace lokmar
