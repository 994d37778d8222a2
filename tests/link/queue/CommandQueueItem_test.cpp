/*
 * Pins the text form of a queue item from both directions: building one from a wait in
 * milliseconds and a frame, and splitting one back into the two. A refusal comes back as a result
 * that tests false, so a caller has to check it before dereferencing.
 */
#include "link/queue/CommandQueueItem.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

TEST(CommandQueueItem, MakesTheFourDigitPrefix) {
    EXPECT_EQ(MakeCommandQueueItem(400, "<11><02>710100<03><0D><0A>"),
              "T0400:<11><02>710100<03><0D><0A>");
    EXPECT_EQ(MakeCommandQueueItem(1, "x"), "T0001:x");
    EXPECT_EQ(MakeCommandQueueItem(9999, "x"), "T9999:x");
    // A wait has to fit 1 to 9999: a fifth digit would push the colon out of the fixed
    // six-character prefix.
    EXPECT_FALSE(MakeCommandQueueItem(0, "x"));
    EXPECT_FALSE(MakeCommandQueueItem(10000, "x"));
    EXPECT_FALSE(MakeCommandQueueItem(-400, "x"));
}

TEST(CommandQueueItem, ParsesWaitAndFrame) {
    const auto item = ParseCommandQueueItem("T0400:<11><02>710100<03><0D><0A>");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->waitMs, 400);
    EXPECT_EQ(item->frame, "<11><02>710100<03><0D><0A>");

    // Only the first six characters are the prefix; a ":" inside the frame stays in it.
    const auto withColon = ParseCommandQueueItem("T1500:a:b");
    ASSERT_TRUE(withColon);
    EXPECT_EQ(withColon->waitMs, 1500);
    EXPECT_EQ(withColon->frame, "a:b");
}

TEST(CommandQueueItem, RefusesWhatIsNoItem) {
    // T0000:x has the right shape and is still refused, which matches the lower bound of 1 when
    // building.
    for (const char* text : {"", "1", "300", "T0400", "T04a0:x", "t0400:x", "T0400-x", "X0400:x",
                             "T0000:x", "T-400:x", "T 400:x"})
        EXPECT_FALSE(ParseCommandQueueItem(text)) << text;
}

TEST(CommandQueueItem, MakeAndParseRoundTrip) {
    for (int waitMs : {1, 9, 50, 400, 1000, 9999}) {
        const auto parsed = ParseCommandQueueItem(*MakeCommandQueueItem(waitMs, "<11><02>1500"));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->waitMs, waitMs);
        EXPECT_EQ(parsed->frame, "<11><02>1500");
    }
}

} // namespace
} // namespace lokmar
