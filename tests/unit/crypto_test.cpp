#include "common/crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvane;

namespace {

struct DigestCase {
    std::string bytes;
    const char* md5;
};

std::string allByteValues()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    return bytes;
}

} // namespace

TEST(Md5Hex, KnownDigests)
{
    const std::vector<DigestCase> cases = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        // Bytes, not a C string: the zero byte and everything after it count.
        {allByteValues(), "e2c865db4162bed963bfaa9ef6ac18f0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(md5Hex(c.bytes), c.md5) << c.bytes.size() << " bytes";
}

TEST(Md5Hex, CaseAndMiddleSixteen)
{
    EXPECT_EQ(md5Hex("abc", true), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(md5Hex("abc", false, true), "3cd24fb0d6963f7d");
    EXPECT_EQ(md5Hex("abc", true, true), "3CD24FB0D6963F7D");
    EXPECT_EQ(md5Hex("", false, true), "8f00b204e9800998");
}

TEST(CryptoHashHex, UpperCaseAndBufferSize)
{
    EXPECT_EQ(cryptoHashHex("abc", HashAlgorithm::Md5, 16), "900150983CD24FB0D6963F7D28E17F72");
    // A larger buffer still gets only the bytes of the value.
    EXPECT_EQ(cryptoHashHex("abc", HashAlgorithm::Md5, 64), "900150983CD24FB0D6963F7D28E17F72");
    // A buffer too small for the value is a failure, not a cut value.
    EXPECT_EQ(cryptoHashHex("abc", HashAlgorithm::Md5, 8), "");
    EXPECT_EQ(cryptoHashHex("abc", HashAlgorithm::Md5, 0), "");
}

TEST(Base64Encode, Rfc4648Vectors)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\x00\xFF", 2), "AP8="},
        {"\xFB\xFF\xBF", "+/+/"},
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(base64Encode(bytes), expected) << bytes;
}

TEST(Base64Encode, LongInputStaysOneLine)
{
    // 300000 bytes span several internal pieces; "abc" repeated must give
    // "YWJj" repeated, with no line break anywhere.
    std::string bytes;
    for (int i = 0; i < 100000; ++i)
        bytes += "abc";
    const std::string encoded = base64Encode(bytes);
    ASSERT_EQ(encoded.size(), 400000u);
    EXPECT_EQ(encoded.find_first_not_of("YWJj"), std::string::npos);
    EXPECT_EQ(encoded.find("YWJjYWJj"), 0u);
    EXPECT_EQ(encoded.substr(encoded.size() - 4), "YWJj");

    // A length that is not a multiple of three past a piece boundary.
    const std::string tail = base64Encode(bytes + "ab");
    EXPECT_EQ(tail.size(), 400004u);
    EXPECT_EQ(tail.substr(tail.size() - 8), "YWJjYWI=");
    EXPECT_EQ(tail.find('\n'), std::string::npos);
}

TEST(Sha256Hex, KnownDigests)
{
    const std::vector<std::pair<std::string, const char*>> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {allByteValues(), "40aff2e9d2d8922e47afd4648e6967497158785fbd1da870e7110266bf944880"},
    };
    for (const auto& [bytes, digest] : cases)
        EXPECT_EQ(sha256Hex(bytes), digest) << bytes.size() << " bytes";
}
