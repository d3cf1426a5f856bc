/*
 * Checks the text helpers that work on GBK byte strings: searches that step one whole character at
 * a time so a lone second byte is never matched, slicing between and around markers, splitting and
 * truncating by character, and conversions between UTF-8, wide text and GBK. Test texts are
 * written in UTF-8 and passed through G to get their GBK bytes, so the cases can use readable
 * characters. Search results are 1-based with -1 for no match, and start arguments are 1-based
 * too. The last test calls one conversion from four threads at once and counts wrong results.
 */
#include "common/text.h"
#include "support/test_texts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::testing;

namespace {

// One row of the textBetween table; start is passed through as given, so an empty optional
// exercises the default start.
struct BetweenCase {
    const char* name;
    std::string text, left, right;
    std::optional<int> start;
    bool ignoreCase;
    std::string expected;
};

} // namespace

TEST(TextBetween, Cases)
{
    // The result is what lies between a left marker at or after start and the next right marker
    // after it, and it is empty when either is missing; the "quote marker" row passes the same G
    // text as both markers and expects the text between two ASCII double quotes.
    const std::vector<BetweenCase> cases = {
        {"counter", G("今日接待(3)<b>"), G("今日接待"), "<", {}, false, "(3)"},
        {"parentheses", "(3)", "(", ")", {}, false, "3"},
        {"markers touch", "ab", "a", "b", {}, false, ""},
        {"right only before left", "b..a", "a", "b", {}, false, ""},
        {"left missing", "xyz", "a", "z", {}, false, ""},
        {"right missing", "axy", "a", "z", {}, false, ""},
        {"start beyond end", "a1b", "a", "b", 9, false, ""},
        {"start skips first pair", "a1b a2b", "a", "b", 2, false, "2"},
        {"quote marker", "x\"1\"y", G("#引号"), G("#引号"), {}, false, "1"},
        {"ignore case", "xABC1Dx", "abc", "d", {}, true, "1"},
        {"case counts", "xABC1Dx", "abc", "d", {}, false, ""},
        {"left marker ends text", "xa", "a", "b", {}, false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textBetween(c.text, c.left, c.right, c.start, c.ignoreCase), c.expected) << c.name;
    }
}

TEST(FindText, WalksByCharacters)
{
    // 0xB0 0x61 is one character: its second byte 'a' must not be found.
    const std::string text = "\xB0" "a" "x" "a";
    // The walk steps over the two-byte character at positions 1 and 2, so the first 'a' it can
    // match is the one at position 4.
    EXPECT_EQ(findText(text, "a"), 4);
    EXPECT_EQ(findText("\xB0" "a", "a"), -1);
    // Starting on the second byte makes it a character start.
    EXPECT_EQ(findText(text, "a", 2), 2);
    // A lead byte in the last position ends the walk.
    EXPECT_EQ(findText("a\xB0", "\xB0"), -1);
    // A lead byte with a valid second byte is one character, so a two-byte needle at the very
    // start is found at position 1.
    EXPECT_EQ(findText("\xB0\xB1", "\xB0\xB1"), 1);
    // Case-insensitive walk obeys the same rule.
    EXPECT_EQ(findText("\xB0" "A" "xa", "a", {}, true), 4);
    // Many ASCII bytes before a two-byte character and the match.
    const std::string longText = std::string(37, 'q') + G("价格") + "ok";
    // 37 single bytes plus the two bytes of 价 put 格 at byte index 39, which is position 40; "ok"
    // follows at index 41, position 42.
    EXPECT_EQ(findText(longText, G("格")), 40);
    EXPECT_EQ(findText(longText, "ok"), 42);
}

TEST(FindText, StartAndEmptyNeedle)
{
    // A start of 0 or below acts like 1, a start past the end finds nothing, and an empty needle
    // matches at position 1 of a non-empty text but not in an empty one.
    EXPECT_EQ(findText("abcabc", "abc", 0), 1);
    EXPECT_EQ(findText("abcabc", "abc", -5), 1);
    EXPECT_EQ(findText("abcabc", "abc", 2), 4);
    EXPECT_EQ(findText("abc", "c", 4), -1);
    EXPECT_EQ(findText("abc", ""), 1);
    EXPECT_EQ(findText("", ""), -1);
    EXPECT_EQ(findText("", "a"), -1);
    EXPECT_EQ(findText("ab", "abc"), -1);
}

TEST(FindTextBackward, LastMatchBeforeStart)
{
    EXPECT_EQ(findTextBackward("abab", "ab"), 3);
    // The last match may overlap an earlier one: in "aaa" it begins at byte index 1, which is
    // position 2.
    EXPECT_EQ(findTextBackward("aaa", "aa"), 2);
    EXPECT_EQ(findTextBackward("abab", "ab", 4), 1);   // must end before position 4
    EXPECT_EQ(findTextBackward("abab", "ab", 5), 3);
    // With start 1, no match can end before it, so nothing is found.
    EXPECT_EQ(findTextBackward("abab", "ab", 1), -1);
    EXPECT_EQ(findTextBackward("abab", "x"), -1);
    // As in the forward search, the second byte of a two-byte character never counts as a match.
    EXPECT_EQ(findTextBackward("\xB0" "a", "a"), -1);
}

TEST(TextBefore, Cases)
{
    EXPECT_EQ(textBefore(G("15秒"), G("秒")), "15");
    EXPECT_EQ(textBefore(G("秒"), G("秒")), "");
    // A missing marker gives empty text rather than the whole text.
    EXPECT_EQ(textBefore("abc", "x"), "");
    // The result always starts at the first byte.
    EXPECT_EQ(textBefore("a-b-c", "-", 3), "a-b");
    // A negative start searches from the first byte, so the first '-' ends the result; start 3
    // skips it and stops at the second '-'.
    EXPECT_EQ(textBefore("a-b-c", "-", -1), "a");
}

TEST(TextAfterLast, Cases)
{
    EXPECT_EQ(textAfterLast("a/korvane/b/korvane/c", "/korvane/"), "c");
    // A marker at the very end, or no marker at all, gives empty text.
    EXPECT_EQ(textAfterLast("abc/", "/"), "");
    EXPECT_EQ(textAfterLast("abc", "/"), "");
    // With start 4 only a '/' that ends before position 4 counts, so the one at position 2 is used
    // and "b/c" follows it.
    EXPECT_EQ(textAfterLast("a/b/c", "/", 4), "b/c");
    EXPECT_EQ(textAfterLast("/korvane/" + G("键盘无操作"), "/korvane/"), G("键盘无操作"));
}

TEST(SplitCharacters, Cases)
{
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    };
    // CR LF is one piece; a lead byte at the end, or before a byte that cannot be its second byte,
    // is a piece of its own, and 0x80 stands alone before 'A'.
    const std::vector<Case> cases = {
        {"", {}},
        {"a\r\nb", {"a", "\r\n", "b"}},
        {"\ra", {"\r", "a"}},
        {G("价") + "a", {G("价"), "a"}},
        {"a\xB0", {"a", "\xB0"}},
        {"\x80" "A", {"\x80", "A"}},
        {"\xB0" "a", {"\xB0" "a"}},
        {"\xB0\r\n", {"\xB0", "\r\n"}},   // CR cannot follow a lead byte
    };
    for (const auto& c : cases) {
        // The vector starts non-empty to show that splitCharacters replaces its contents instead
        // of appending to them.
        std::vector<std::string> pieces = {"stale"};
        EXPECT_EQ(splitCharacters(c.text, pieces), static_cast<int>(c.pieces.size()));
        EXPECT_EQ(pieces, c.pieces);
        EXPECT_EQ(characterCount(c.text), static_cast<int>(c.pieces.size()));
    }
}

TEST(TruncateCharacters, NeverSplitsACharacter)
{
    struct Case {
        std::string text;
        int n;
        std::string expected;
    };
    // n counts characters, so CR LF and a two-byte character each use one of them; zero or a
    // negative n gives empty text.
    const std::vector<Case> cases = {
        {"", 3, ""},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {G("你好吗"), 2, G("你好")},
        {"a\r\nb", 2, "a\r\n"},
        {G("你") + "a\xB0", 5, G("你") + "a\xB0"},
        {"abc", 0, ""},
        {"abc", -1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(truncateCharacters(c.text, c.n), c.expected) << c.n;
}

TEST(Conversions, Utf8AndGbk)
{
    EXPECT_EQ(utf8ToAnsi("店铺"), "\xB5\xEA\xC6\xCC");
    EXPECT_EQ(utf8ToAnsi(""), "");
    EXPECT_EQ(ansiToUtf8("\xB5\xEA\xC6\xCC"), "店铺");
    // A character GBK cannot hold becomes one '?', the rest is kept.
    EXPECT_EQ(utf8ToAnsi("a😀b"), "a?b");
    // Input ends at its first zero byte.
    EXPECT_EQ(utf8ToAnsi(std::string("ab\0cd", 5)), "ab");
    // Invalid UTF-8 is replaced, never dropped.
    EXPECT_EQ(utf8ToAnsi("a\xFF" "b"), "a?b");
}

TEST(Conversions, Wide)
{
    EXPECT_EQ(wideFromMultiByte("店铺"), u"店铺");
    EXPECT_EQ(wideFromMultiByte("\xB5\xEA", kCodePageGbk), u"店");
    // An unknown code page number gives empty output rather than a failure.
    EXPECT_EQ(wideFromMultiByte("abc", 424242), u"");
    EXPECT_EQ(wideFromMultiByte(""), u"");
    EXPECT_EQ(multiByteFromWide(u"店铺"), "\xB5\xEA\xC6\xCC");
    EXPECT_EQ(multiByteFromWide(u"ab\0cd"), "ab");
    EXPECT_EQ(multiByteFromWide(u"a\U0001F600b", kCodePageGbk), "a?b");
    EXPECT_EQ(multiByteFromWide(u"店", kCodePageUtf8), "店");
    // A lone surrogate is one character that GBK cannot hold; the next one is kept.
    EXPECT_EQ(multiByteFromWide(u"A\xD83D" u"BC", kCodePageGbk), "A?BC");
    EXPECT_EQ(multiByteFromWide(u"A\xDE00" u"BC", kCodePageGbk), "A?BC");
    // A lone surrogate at the very end still becomes one '?'.
    EXPECT_EQ(multiByteFromWide(u"A\xD83D", kCodePageGbk), "A?");
}

TEST(Conversions, GbkFromWideSaysWhatGbkCannotHold)
{
    using Unheld = GbkConversion::Unheld;
    // Each replaced character is reported with the 0-based byte offset of its '?' in the GBK
    // result: 好 and 的 take bytes 0 to 3, so ❤ is at 4; 谢 and the literal '?' bring 😊 to 8; 亲 puts
    // 안 at 11. The literal '?' from the input is not reported.
    const GbkConversion mixed = gbkFromWide(u"好的❤谢?😊亲안");
    EXPECT_EQ(mixed.text, gbk("好的?谢??亲?"));
    EXPECT_EQ(mixed.unheld, (std::vector<Unheld>{{4, u"❤"}, {8, u"😊"}, {11, u"안"}}));
    // codePoint joins a surrogate pair into one code point and returns a lone surrogate as its own
    // value.
    EXPECT_EQ(codePoint(mixed.unheld[1].character), U'\U0001F60A');
    EXPECT_EQ(codePoint(u"\xD83D"), 0xD83Du);
    EXPECT_EQ(gbkFromWide(u"A\xD83D" u"BC").unheld, (std::vector<Unheld>{{1, u"\xD83D"}}));
    EXPECT_TRUE(gbkFromWide(u"店铺?").unheld.empty());
    EXPECT_EQ(gbkFromWide(u"").text, "");
}

TEST(Conversions, GbkFromUnicodeFiles)
{
    // File bytes in a Unicode encoding become GBK, with the mark in place of each character GBK
    // cannot hold and of a sequence cut off at the end; zero bytes are kept, and a non-Unicode
    // code page gives empty output.
    const std::string mark = "\xFF";
    EXPECT_EQ(gbkFromUnicodeFile(std::string_view("店\0a😀", 9), kCodePageUtf8, mark), std::string("\xB5\xEA\0a\xFF", 5));
    EXPECT_EQ(gbkFromUnicodeFile("a\xC3", kCodePageUtf8, mark), "a\xFF");  // cut at the end
    EXPECT_EQ(gbkFromUnicodeFile(std::string("\x97\x5E\0\0\x3D\xD8\x00\xDE", 8), kCodePageUtf16, mark),
              std::string("\xB5\xEA\0\xFF", 4));
    EXPECT_EQ(gbkFromUnicodeFile(std::string("\x5E\x97\0a\xD8", 5), kCodePageUtf16BigEndian, mark), "\xB5\xEA" "a\xFF");
    EXPECT_EQ(gbkFromUnicodeFile("a", kCodePageGbk, mark), "");
}

TEST(Conversions, ConcurrentUseIsSafe)
{
    // Four threads each convert the same text 2000 times; wrong results go into an atomic counter,
    // which is read only after every thread has joined, so the count is final.
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                if (utf8ToAnsi("店铺") != "\xB5\xEA\xC6\xCC")
                    ++failures;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}
