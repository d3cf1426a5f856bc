/*
 * readInteger reads a leading integer from GBK text. It skips blanks, takes a sign and digits
 * (full-width ones too) and stops at the first other character. It gives 0 when no digit follows
 * the sign, and clamps overflow to INT_MAX or INT_MIN.
 */
#include "common/integer_text.h"
#include "common/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace korvane;

TEST(ReadInteger, Cases)
{
    struct Case {
        std::string text;
        int value;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {"15", 15},
        {"  42abc", 42},
        {"\t-7", -7},
        {"+8", 8},
        {"245.5", 245},
        {"-12.5", -12},
        {"90s", 90},
        {"abc", 0},
        {"- 5", 0},
        {"--5", 0},
        {"045", 45},
        {gbk("１２３"), 123},
        {gbk("　－４５"), -45},
        {gbk("１分30秒"), 1},
        {gbk("秒"), 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readInteger(c.text), c.value) << c.text;
}
