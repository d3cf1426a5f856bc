#include "common/text_scrambler.h"

#include "common/crypto.h"
#include "common/text.h"

#include <gtest/gtest.h>

#include <string>

using namespace korvane;

TEST(HexOfByte, TwoUpperCaseDigits)
{
    const std::pair<uint8_t, const char*> cases[] = {
        {0x00, "00"}, {0x05, "05"}, {0x0F, "0F"}, {0x10, "10"}, {0xA0, "A0"}, {0xAB, "AB"}, {0xFF, "FF"},
    };
    for (const auto& [byte, expected] : cases)
        EXPECT_EQ(hexOfByte(byte), expected);
    EXPECT_EQ(hexOfBytes(std::string("\x00\x7F\x80\xFF", 4)), "007F80FF");
    EXPECT_EQ(hexOfBytes(""), "");
}

TEST(ScrambleText, MaskedBytesThenNineDigestCharacters)
{
    // md5Hex("abc") = 900150983cd24fb0...: characters 3 to 11 are 0150983cd.
    const std::string text = {static_cast<char>(scrambleMask), static_cast<char>(scrambleMask ^ 0x05),
                              static_cast<char>(scrambleMask ^ 0xC3)};
    EXPECT_EQ(scrambleText(text, "abc"), "0005C3" "0150983CD");
    EXPECT_EQ(scrambleText("", "abc"), "0150983CD");
}

TEST(ScrambleText, CaptionOfShopNameAndId)
{
    const std::string digest = md5Hex(scrambleKeyText);
    const std::string caption = gbk("小王的店") + "|" + "123456789";
    ASSERT_EQ(caption.size(), 18u);
    const std::string scrambled = scrambleText(caption, digest);
    ASSERT_EQ(scrambled.size(), 45u);
    EXPECT_EQ(scrambled.find_first_not_of("0123456789ABCDEF"), std::string::npos);

    // Every caption ends with the same nine characters; they change only if
    // the fixed key text does, which would break captions already made.
    EXPECT_EQ(scrambled.substr(36), "6CAFA22AD");
    EXPECT_EQ(scrambleText("x", digest).substr(2), "6CAFA22AD");

    // Decoding the hexadecimal part with the mask gives the caption back.
    std::string decoded;
    for (size_t i = 0; i < 36; i += 2) {
        const auto byte = static_cast<uint8_t>(std::stoi(scrambled.substr(i, 2), nullptr, 16));
        decoded.push_back(static_cast<char>(byte ^ scrambleMask));
    }
    EXPECT_EQ(decoded, caption);
}
