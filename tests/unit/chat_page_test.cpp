/*
 * Checks readChatPage from both sides: the page-wide flags (chat marker, today's counter, platform
 * error text, active tab), and the conversation entries it cuts from the list items. Hand-made
 * pages pin single rules: item boundaries, letter case, buyer text that mimics markup, lone
 * two-byte lead bytes, and how seconds are read. Two seeded random runs then feed it arbitrary
 * bytes and assembled page fragments. In the second, its results are compared with a plain
 * reference reading built from walkContains, plainItems and the conversation pattern run through
 * RegexHelper.
 */
#include "autoreply/chat_page.h"
#include "common/integer_text.h"
#include "common/regex_helper.h"
#include "common/text.h"

#include "support/test_texts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::testing;

namespace {

// The cases show that isChatPage needs this marker's keywords attribute with its exact letter
// case. The rest of the meta tag is not required: the random test looks only for the keywords
// part.
const std::string kMarker = G("<meta name=\"description\" keywords=\"拼多多客服平台\">");

// One conversation item as the chat page serialises it.
std::string item(const std::string& id, const std::string& nickname, const std::string& message,
                 const std::string& time)
{
    // The reader takes the id only up to its first hyphen, so the "-0-unTimeout" suffix never
    // reaches buyerId. The fields come in the order the conversation pattern expects: nickname,
    // message, then the waiting time.
    return "<div class=\"chat-item\" data-random=\"" + id + "-0-unTimeout\"><div class=\"chat-content\">"
           "<span class=\"nickname-span\">" + nickname + "</span><div class=\"msg\">"
           "<p class=\"chat-message-content\">" + message + "</p></div>"
           "<p class=\"chat-unreply-time\">" + time + "</p></div></div>";
}

} // namespace

namespace korvane {
// gtest finds this overload by argument-dependent lookup, which is why it sits in namespace
// korvane. It lets failed EXPECT_EQs on entries print readable fields, with each text passed
// through ansiToUtf8.
void PrintTo(const ChatListEntry& e, std::ostream* os)
{
    *os << "{" << ansiToUtf8(e.buyerId) << " | " << ansiToUtf8(e.nickname) << " | " << ansiToUtf8(e.lastMessage)
        << " | " << e.unrepliedTime << "}";
}
} // namespace korvane

namespace {

// A page and the conversations it must give.
struct EntriesCase {
    // Streamed after each failed check so the failing case can be found.
    const char* name;
    std::string page;
    // Expected in page order; the comparison is on the whole vector, so extra, missing or
    // reordered entries all fail.
    std::vector<ChatListEntry> entries;
};

// Uses EXPECT rather than ASSERT, so every case runs even after one fails.
void expectEntries(const std::vector<EntriesCase>& cases)
{
    for (const auto& c : cases) {
        EXPECT_EQ(readChatPage(c.page).entries, c.entries) << c.name;
    }
}

// The fourth aggregate member is unrepliedTime, the seconds value the reader parses from the time
// text.
ChatListEntry entry(const std::string& id, const std::string& nickname, const std::string& message, int seconds)
{
    return ChatListEntry{id, nickname, message, seconds};
}

} // namespace

// The counter, error and tab flags are read independently of the marker: several cases set them on
// pages with no marker at all.
TEST(ReadChatPage, MarkerCounterErrorsAndTab)
{
    struct Case {
        const char* name;
        std::string page;
        bool isChatPage, countShown;
        int count;
        bool error, tab;
    };
    // The counter cases show these rules: a number over 99 is kept, full-width digits count, and
    // non-digits or empty parentheses still mark the counter as shown but give 0. A counter with
    // no "<" anywhere after it is not shown. The case with a leading \xB0 shows an error text is
    // missed when a stray lead byte shifts the character walk off its first byte.
    const std::vector<Case> cases = {
        {"empty page", "", false, false, 0, false, false},
        {"marker only", kMarker, true, false, 0, false, false},
        {"marker must match exactly", G("KEYWORDS=\"拼多多客服平台\""), false, false, 0, false, false},
        {"counter", kMarker + G("<span>今日接待(3)</span>"), true, true, 3, false, false},
        {"counter above 99", G("今日接待(123)<"), false, true, 123, false, false},
        {"counter followed by <", G("今日接待<b>(3)</b>"), false, false, 0, false, false},
        {"empty parentheses", G("今日接待()<"), false, true, 0, false, false},
        {"not a number", G("今日接待(abc)<"), false, true, 0, false, false},
        {"number after <", G("今日接待 <b>(3)</b>"), false, true, 0, false, false},
        {"full-width digits", G("今日接待(１２)<"), false, true, 12, false, false},
        {"counter without <", G("今日接待(3)"), false, false, 0, false, false},
        {"signed in elsewhere", G("<div>账户在别处登录</div>"), false, false, 0, true, false},
        {"network problem", G("网络出现问题"), false, false, 0, true, false},
        {"server connection", G("x连接服务器失败"), false, false, 0, true, false},
        {"network connection", G("网络连接失败"), false, false, 0, true, false},
        {"error text off the character grid", std::string("\xB0") + G("网络连接失败"), false, false, 0, false,
         false},
        {"tab marker", "<i class=\"tabs-active-line left\"></i>", false, false, 0, false, true},
        {"tab marker must match exactly", "<i class=\"TABS-active-line left\"></i>", false, false, 0, false,
         false},
    };
    // Checks all five flags per case, so a flag that leaks from another case's rule also fails.
    for (const auto& c : cases) {
        const ChatPageSummary s = readChatPage(c.page);
        EXPECT_EQ(s.isChatPage, c.isChatPage) << c.name;
        EXPECT_EQ(s.todayCountShown, c.countShown) << c.name;
        EXPECT_EQ(s.todayCount, c.count) << c.name;
        EXPECT_EQ(s.errorShown, c.error) << c.name;
        EXPECT_EQ(s.todayTabActive, c.tab) << c.name;
    }
}

TEST(ReadChatPage, ConversationList)
{
    const std::string a = item("111", G("小明"), G("你好"), G("15秒"));
    const std::string b = item("222", G("李四"), G("发货了吗"), G("120秒后超时"));
    const std::string c = item("333", "Cc", "hi", G("7秒"));
    std::string missingTime = a;
    // Removes the time paragraph's opening tag and the bytes after it, so this item can never
    // match the conversation pattern.
    missingTime.erase(missingTime.find("<p class=\"chat-unreply-time\">"), 40);
    std::string brokenByLineFeed = a;
    // Puts a line feed inside the item; the expected result shows such an item yields nothing,
    // while the next item still does.
    brokenByLineFeed.insert(brokenByLineFeed.find("<div class=\"msg\">"), 1, '\n');

    // The upper-case case shows tag, attribute and class names match in any letter case. The
    // markup case shows message text is returned raw: tags and entities are neither stripped nor
    // decoded.
    const std::vector<EntriesCase> cases = {
        {"one per line", a + "\n" + b + "\n", {entry("111", G("小明"), G("你好"), 15),
                                              entry("222", G("李四"), G("发货了吗"), 120)}},
        {"several on one line", a + b + c, {entry("111", G("小明"), G("你好"), 15),
                                            entry("222", G("李四"), G("发货了吗"), 120),
                                            entry("333", "Cc", "hi", 7)}},
        // The item without a time gives no entry and takes nothing from the
        // items after it.
        {"item missing a field", missingTime + b + c, {entry("222", G("李四"), G("发货了吗"), 120),
                                                      entry("333", "Cc", "hi", 7)}},
        {"missing field at the end of its line", missingTime + "\n" + b,
         {entry("222", G("李四"), G("发货了吗"), 120)}},
        {"item broken by a line feed", brokenByLineFeed + c, {entry("333", "Cc", "hi", 7)}},
        {"upper-case attribute and class names",
         "<DIV DATA-RANDOM=\"9-0\"><SPAN CLASS=\"NICKNAME-SPAN\">N</SPAN><P CLASS=\"Chat-Message-Content\">m</P>"
         "<P CLASS=\"CHAT-UNREPLY-TIME\">" + G("3秒") + "</P>",
         {entry("9", "N", "m", 3)}},
        {"id up to the first hyphen", item("ab-cd", "n", "m", G("1秒")), {entry("ab", "n", "m", 1)}},
        {"markup inside the message is kept", item("5", "n", "<img src=\"e.png\">&amp;", G("1秒")),
         {entry("5", "n", "<img src=\"e.png\">&amp;", 1)}},
        {"empty page", "", {}},
    };
    expectEntries(cases);
}

namespace {

// A conversation that has been answered, as the platform keeps it in the list: its id, nickname
// and last message (now the merchant's reply), and no waiting time.
std::string answered(const std::string& id, const std::string& nickname, const std::string& message)
{
    // Has no unreply-time paragraph, so it never yields an entry, but it still counts in
    // listedItems and still bounds the items around it.
    return "<div class=\"chat-item\" data-random=\"" + id + "-0-unTimeout\"><div class=\"chat-content\">"
           "<span class=\"nickname-span\">" + nickname + "</span><div class=\"msg\">"
           "<p class=\"chat-message-content\">" + message + "</p></div></div></div>";
}

} // namespace

TEST(ReadChatPage, ListOnOneLineWithAnsweredConversations)
{
    // A list built by script: no line feed between the items; answered conversations stay listed.
    const std::string waitingA = item("101", G("小王"), G("在吗"), G("30秒"));
    // 150 seconds, so the value is not confused with the 30 of waitingA.
    const std::string waitingB = item("102", G("小张"), G("发货了吗"), G("150秒"));
    const std::string doneA = answered("201", G("老李"), G("亲，今天发货"));
    const std::string doneB = answered("202", "tb_1", G("好的"));
    const auto a = entry("101", G("小王"), G("在吗"), 30);
    const auto b = entry("102", G("小张"), G("发货了吗"), 150);

    // Each answered item must end at the next data-random, or the pattern would run on into the
    // next waiting item and take its time.
    const std::vector<EntriesCase> cases = {
        {"answered, then waiting", doneA + waitingA, {a}},
        {"waiting, answered, waiting", waitingA + doneA + waitingB, {a, b}},
        {"answered ones in a row", doneA + doneB + waitingB + doneA, {b}},
        {"only answered ones", doneA + doneB, {}},
        {"the same on many lines", doneA + "\n" + waitingA + "\n" + doneB + "\n" + waitingB + "\n", {a, b}},
        {"an answered item that lacks its message too", "<div data-random=\"203-0-unTimeout\">"
         "<span class=\"nickname-span\">x</span></div>" + waitingB, {b}},
    };
    expectEntries(cases);
    // Every item is listed, waiting or not.
    EXPECT_EQ(readChatPage(doneA + doneB + waitingB + doneA).listedItems, 4u);
    // listedItems counts every item start, waiting or answered.
    EXPECT_EQ(readChatPage(doneA + doneB).listedItems, 2u);
    // A page with the marker but no data-random has no items.
    EXPECT_EQ(readChatPage(kMarker).listedItems, 0u);
}

// The rule at work, also followed by plainItems: a data-random=" starts an item only if the first
// "<" or ">" after it is ">". In buyer text, "<" and ">" come as entities, so the next real angle
// is the "<" of the closing tag, and the fake start is rejected.
TEST(ReadChatPage, BuyerTextCannotStartAnItem)
{
    // The page writes "<" and ">" of a text as entities, but not a double quote: a buyer can
    // write data-random=" into a nickname or a message.
    const std::string fakeStart = "data-random=\"999-0-unTimeout\" ";
    // Contains &gt; and &lt; only, never a real angle bracket.
    const std::string fakeItem = fakeStart + "class=\"nickname-span\"&gt;x&lt;/span&gt;";
    const std::string waitingB = item("102", G("小张"), G("发货了吗"), G("150秒"));
    const auto b = entry("102", G("小张"), G("发货了吗"), 150);

    // Where the buyer's item is waiting, its message or nickname keeps the fake text whole. Where
    // it is answered, it yields nothing and does not swallow waitingB.
    const std::vector<EntriesCase> cases = {
        {"in a waiting buyer's message", item("101", "n", fakeItem, G("30秒")) + waitingB,
         {entry("101", "n", fakeItem, 30), b}},
        {"in a waiting buyer's nickname", item("101", fakeItem, "m", G("30秒")) + waitingB,
         {entry("101", fakeItem, "m", 30), b}},
        {"in an answered buyer's nickname", answered("201", fakeItem, "m") + waitingB, {b}},
        {"in an answered buyer's message", answered("201", "n", fakeItem) + waitingB, {b}},
        {"as the text of an element", "<p>" + fakeStart + "</p>" + waitingB, {b}},
    };
    expectEntries(cases);
}

TEST(ReadChatPage, ErrorTextsInBuyersTextsAreNotThePlatforms)
{
    const std::string error = G("网络连接失败");
    const std::string waiting = item("101", G("小王"), G("在吗"), G("30秒"));
    // A tip element in the page's own markup, outside any nickname or message text, so its error
    // text must count.
    const std::string tip = G("<div class=\"error-tip\">") + error + "</div>";
    // The error text is ignored when it lies inside a nickname or message, even one holding a fake
    // data-random. It counts anywhere else, including inside an item's markup but outside its
    // texts.
    const struct {
        const char* name;
        std::string page;
        bool error;
    } cases[] = {
        {"in a waiting buyer's message", item("1", "n", G("你们") + error + G("了吗"), G("5秒")) + waiting, false},
        {"in a waiting buyer's nickname", item("1", error, "m", G("5秒")) + waiting, false},
        {"in an answered conversation's message", waiting + answered("2", "n", error), false},
        {"in the message after a data-random=\" of the buyer's",
         item("1", "n", "data-random=\"9-0\" " + error, G("5秒")), false},
        {"every error text in messages", item("1", "n", G("账户在别处登录网络出现问题"), G("5秒"))
                                            + answered("2", "n", G("连接服务器失败") + error), false},
        {"outside the list", tip + waiting, true},
        {"after the list", waiting + answered("2", "n", "m") + tip, true},
        {"between the items", waiting + tip + answered("2", "n", "m"), true},
        {"in a buyer's message and outside", item("1", "n", error, G("5秒")) + tip, true},
        {"in an item but not in its texts", "<div data-random=\"3-0\">" + tip + "</div>", true},
        {"no items at all", tip, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readChatPage(c.page).errorShown, c.error) << c.name;
}

TEST(ReadChatPage, TwoByteCharactersWithAsciiSecondBytes)
{
    // 0xB0 0x61 ("a" as second byte) is a valid GBK character, and so is one
    // with 0x5C as second byte. "-", "<" and a quote are never second bytes:
    // a lead byte before them stands alone, and they count as themselves.
    std::string swallowed = item("1", "n", "m", G("4秒"));
    // Swaps the space before data-random for a lead byte, so the walk joins that byte with "d" and
    // never stands at the attribute's start; the item is not found.
    swallowed.replace(swallowed.find(" data-random"), 1, "\xB0");
    const std::vector<EntriesCase> cases = {
        {"a lead byte before a hyphen stands alone", item("ab\xB0-cd", "n", "m", G("1秒")),
         {entry("ab\xB0", "n", "m", 1)}},
        {"a lead byte before < stands alone", item("1", "x\xB0<y", "m", G("2秒")),
         {entry("1", "x\xB0", "m", 2)}},
        {"</p> after a lead byte ends the message", item("1", "n", "m\xB0</p>z", G("3秒")),
         {entry("1", "n", "m\xB0", 3)}},
        {"attribute swallowed by a lead byte", swallowed, {}},
        {"valid characters with letter second bytes", item("1", "\xB0\x61\x81\x40", "\xAA\x7E", G("5秒")),
         {entry("1", "\xB0\x61\x81\x40", "\xAA\x7E", 5)}},
        {"second byte 0x5C stays in the nickname", item("1", "x\x95\\y", "m", G("6秒")),
         {entry("1", "x\x95\\y", "m", 6)}},
    };
    expectEntries(cases);
}

// The seconds come from the text before the seconds sign, read as an integer that stops at the
// first non-digit. For example, "1分30秒" gives "1分30", then 1. Leading spaces and a minus sign are
// accepted; a leading letter or a missing sign gives 0.
TEST(ReadChatPage, SecondsLeft)
{
    struct Case {
        std::string time;
        int seconds;
    };
    const std::vector<Case> cases = {
        {G("15秒"), 15}, {G("  42秒后超时"), 42}, {G("-3秒"), -3}, {G("１５秒"), 15},
        {G("1分30秒"), 1}, {G("x15秒"), 0},   {"15", 0},         {"", 0},
    };
    for (const auto& c : cases) {
        const auto entries = readChatPage(item("1", "n", "m", c.time)).entries;
        // ASSERT stops the case before entries[0] is read on an empty vector.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].unrepliedTime, c.seconds) << c.time;
    }
}

TEST(ReadChatPage, RandomBytesNeverCrash)
{
    // A fixed seed keeps every run's pages the same, so a failure can be reproduced.
    std::mt19937 rng(99);
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 3999 bytes, so empty pages are included.
        std::string page(rng() % 4000, '\0');
        for (char& c : page)
            c = static_cast<char>(rng());
        const ChatPageSummary s = readChatPage(page);
        // The real check is that parsing never crashes. The size bound only holds because every
        // entry consumes at least one byte.
        EXPECT_LE(s.entries.size(), page.size());
    }
}

namespace {

// The plain character walk every search of the page follows.
bool walkContains(std::string_view text, std::string_view needle)
{
    // Steps one character at a time, so the needle is tried only at character starts, as
    // readChatPage's own searches are.
    for (size_t i = 0; i < text.size(); i += korvane::testing::walkedCharacterLength(text, i)) {
        // A lead byte in the final position has no second byte; the walk stops there without
        // trying a match.
        if (i == text.size() - 1 && korvane::testing::isLeadByte(text[i]))
            break;
        if (text.substr(i).starts_with(needle))
            return true;
    }
    return false;
}

// A random page of items (whole, lacking a field, broken by a line feed, in
// upper case), markup, two-byte characters with tricky second bytes, line
// feeds, markers and error texts.
std::string randomPage(std::mt19937& rng)
{
    // Mixes whole items with fragments that test the boundary rules. These include an item whose
    // time lacks the seconds sign, loose fields, an upper-case start, a data-random inside element
    // text, one after a "<" inside an attribute value, and lone lead bytes before "-", "<", a
    // quote or a line feed.
    const std::vector<std::string> pieces = {
        item("7", G("买家"), G("在吗"), G("30秒")),
        item("8", "n\xB0<", "m\xB0" "a", "9"),
        "<div class=\"chat-item\" data-random=\"4-0\"><span class=\"nickname-span\">x</span>",
        "<p class=\"chat-message-content\">hello</p>",
        "<p class=\"chat-unreply-time\">" + G("12秒") + "</p>",
        "<P CLASS=\"CHAT-UNREPLY-TIME\">5</P>",
        "DATA-RANDOM=\"U-1\"",
        answered("6", G("老李"), G("好的")),
        "<p>data-random=\"5-0\" nickname-span\">z</p>",
        "<b title=\"a<b\" data-random=\"2-x\">",
        "<div class=\"filler\" data-v-3f2a=\"\"><span>",
        "\n", "\xB0", "\xB0-", "\xB0<", "\xB0\"", "\xB0\n", "\x81\x40", G("你好"),
        kMarker, G("今日接待(4)<"), G("网络连接失败"), G("账户在别处登录"), "tabs-active-line left",
    };
    std::string page;
    // 0 to 59 pieces, so empty pages and long runs both occur.
    const size_t count = rng() % 60;
    for (size_t i = 0; i < count; ++i)
        page += pieces[rng() % pieces.size()];
    return page;
}

// The conversation items by a plain walk: data-random=" (any letter case) at a character start
// whose first "<" or ">" after it is ">"; each item runs up to the next.
std::vector<std::string_view> plainItems(std::string_view page)
{
    const std::string_view start = "data-random=\"";
    std::vector<size_t> starts;
    for (size_t i = 0; i < page.size(); i += korvane::testing::walkedCharacterLength(page, i)) {
        if (i == page.size() - 1 && korvane::testing::isLeadByte(page[i]))
            break;
        // Only the candidate's own bytes are lower-cased; the page is left as it is.
        std::string head(page.substr(i, start.size()));
        for (char& c : head)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The search starts after the attribute text. A start with no angle bracket after it at
        // all is not an item.
        const size_t angle = page.find_first_of("<>", i + start.size());
        if (head == start && angle != std::string_view::npos && page[angle] == '>')
            starts.push_back(i);
    }
    std::vector<std::string_view> items;
    for (size_t k = 0; k < starts.size(); ++k)
        items.push_back(page.substr(starts[k], (k + 1 < starts.size() ? starts[k + 1] : page.size()) - starts[k]));
    return items;
}

} // namespace

TEST(ReadChatPage, AgreesWithPlainReadingOnRandomPages)
{
    const std::vector<std::string> errors = {G("账户在别处登录"), G("网络出现问题"), G("连接服务器失败"),
                                             G("网络连接失败")};
    std::mt19937 rng(4101);
    for (int round = 0; round < 3000; ++round) {
        const std::string page = randomPage(rng);
        const ChatPageSummary s = readChatPage(page);

        // The marker is found by the same character walk, with its exact letter case.
        ASSERT_EQ(s.isChatPage, walkContains(page, G("keywords=\"拼多多客服平台\""))) << round;
        bool error = false;
        for (const auto& e : errors)
            error = error || walkContains(page, e);
        // An error text counts unless it stands in a buyer's text; with no item, every one counts.
        const std::vector<std::string_view> items = plainItems(page);
        // Items may hide error texts, so the reader may report fewer than the plain search, never
        // more.
        ASSERT_TRUE(error || !s.errorShown) << round;
        // With no items there is no buyer text to exclude, so the two readings must agree exactly.
        if (items.empty()) {
            ASSERT_EQ(s.errorShown, error) << round;
        }
        ASSERT_EQ(s.todayTabActive, walkContains(page, "tabs-active-line left")) << round;

        // Each item gives what the conversation pattern, run by PCRE2 ("(?:)" hides the shape the
        // literal-sequence matcher takes), matches at its very start within the item.
        std::vector<ChatListEntry> expected;
        for (const std::string_view item : items) {
            // A fresh helper per item, so no match state carries over between items.
            RegexHelper general;
            ASSERT_TRUE(general.execute("(?:)" + std::string(chat_page::kConversationPattern), item, false, true,
                                        false));
            int at = -1;
            general.matchText(1, &at);
            // An item gives an entry only when the pattern matches once, starting at the item's
            // first byte. A match found further in would belong to a fake or broken start.
            if (general.matchCount() != 1 || at != 0)
                continue;
            // Groups 1 to 3 are id, nickname and message. Group 4's seconds are read the same way
            // SecondsLeft expects.
            expected.push_back({general.subMatchText(1, 1), general.subMatchText(1, 2), general.subMatchText(1, 3),
                                readInteger(textBefore(general.subMatchText(1, 4), G("秒")))});
        }
        // Entries must match the reference in both content and order, item for item.
        ASSERT_EQ(s.entries, expected) << round;
    }
}
