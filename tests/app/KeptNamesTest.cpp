/*
 * Checks a limit on how many names may be kept and how many bytes they may take, by its answers
 * and by the warnings it leaves in a log file.
 */
#include "app/KeptNames.h"
#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>

namespace {

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    // The search resumes one character after each hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Both figures are reached exactly, the extra allowance widens them, and a
// run of refusals is warned once until an entry is taken again.
TEST(KeptNamesTest, BothFiguresBoundAndARunOfRefusalsIsWarnedOnce)
{
    test::TempDir dir;
    SystemDebug::Instance()->Open(0, L"log.txt", Platform::WideFromUtf8(dir.str() + "/"));
    KeptNamesLimit limit("Game: things", 3, 100);
    EXPECT_TRUE(limit.Admits(2, 0, 100, "fits both"));
    EXPECT_FALSE(limit.Admits(3, 0, 1, "one too many"));
    EXPECT_FALSE(limit.Admits(0, 1, 100, "one byte too many"));
    EXPECT_FALSE(limit.Admits(0, 0, size_t(-1), "larger than all"));
    // 4 kept and one more make 5, the 3 allowed plus 2 extra; 150 + 40 bytes stay under 100 + 100.
    // Being taken, it ends the run, so the next refusal warns again.
    EXPECT_TRUE(limit.Admits(4, 150, 40, "within the extra", 2, 100));
    EXPECT_FALSE(limit.Admits(5, 0, 1, std::string(70000, 'x'), 2, 100));
    const std::string log = test::ReadFile(dir.str() + "/log.txt");
    test::RenewLog();
    EXPECT_EQ(Count(log, "!Warning: Game: things: "), 2);
    EXPECT_NE(log.find("Game: things: 3 kept already, of 0 bytes; the most there may be are 3 of 100 bytes together; "
                       "refused: one too many"),
        std::string::npos);
    EXPECT_EQ(log.find("one byte too many"), std::string::npos) << "the same run";
    EXPECT_NE(log.find("refused: " + std::string(80, 'x') + "... (70000 bytes)"), std::string::npos);
}

} // namespace
