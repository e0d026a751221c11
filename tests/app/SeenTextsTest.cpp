/*
 * Checks that SeenTexts reports a text as new only the first time, judging by content, and that
 * the number it remembers stays within its limit.
 */
#include "app/SeenTexts.h"

#include <gtest/gtest.h>

TEST(SeenTextsTest, EachTextIsNewOnceAndOnlyAHashIsKept)
{
    SeenTexts seen;
    const std::wstring huge(1 << 20, L'x');
    // Differs from huge in its last character alone, so a hash of just the beginning would confuse
    // the two.
    std::wstring hugeOther = huge;
    hugeOther.back() = L'y';
    EXPECT_TRUE(seen.FirstTime(huge));
    EXPECT_FALSE(seen.FirstTime(huge));
    EXPECT_TRUE(seen.FirstTime(hugeOther));
    EXPECT_TRUE(seen.FirstTime(L""));
    EXPECT_FALSE(seen.FirstTime(L""));
    EXPECT_FALSE(seen.FirstTime(std::wstring(1 << 20, L'x')));
    EXPECT_EQ(seen.Count(), 3u);
    // Names asked for by data and scripts (text ids, pictures, levels).
    const std::string name(60 << 10, 'n');
    EXPECT_TRUE(seen.FirstTime(name));
    EXPECT_FALSE(seen.FirstTime(std::string(60 << 10, 'n')));
    // Narrow names share the count with the three wide texts.
    EXPECT_EQ(seen.Count(), 4u);
}

TEST(SeenTextsTest, MemoryIsBoundedByTheLimit)
{
    SeenTexts seen;
    for (std::size_t i = 0; i < SeenTexts::kLimit * 3; ++i)
        EXPECT_TRUE(seen.FirstTime(std::to_wstring(i)));
    EXPECT_LE(seen.Count(), SeenTexts::kLimit);
    // Within the limit, texts are still told apart.
    EXPECT_FALSE(seen.FirstTime(std::to_wstring(SeenTexts::kLimit * 3 - 1)));
}
