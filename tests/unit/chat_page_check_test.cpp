/*
 * Drives ChatPageCheck against fake bridge, window, clocks and random source. The tests hand it
 * the chat page in GBK and inspect the bridge and window calls, the miss log and the operation log
 * on disk. The fixture builds a rule database from the template in a temporary folder, opens one
 * chat view on the platform's chat page and registers the watched response patterns. It also
 * scripts the hit test and the open-conversation check to answer "true". Before each check, unless
 * a test turns this off, a user-info capture naming the folder's account is stored, so the page
 * load counts as the folder's. The tests cover the badge, error reloads, the delay, miss logging,
 * random and emoji replies, the keyboard gate, account checks, send outcomes and reported holds.
 */
#include "autoreply/chat_page_check.h"

#include "autoreply/chat_reply_sender.h"
#include "autoreply/emoji_codes.h"
#include "browser/engine_start.h"
#include "common/date_time.h"
#include "common/text.h"
#include "core/miss_log.h"
#include "core/operation_log.h"
#include "core/rule_database.h"
#include "core/rule_store.h"
#include "core/settings_store.h"
#include "support/fake_browser_bridge.h"
#include "support/fake_chat_check_ui.h"
#include "support/fake_local_clock.h"
#include "support/fake_random_source.h"
#include "support/fake_worker_clock.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace korvane;
using namespace korvane::testing;
using Calls = std::vector<std::string>;

namespace {

// One conversation of the list (UTF-8 in the test, GBK on the page).
struct Item {
    // The id goes into the item's data-random attribute, ahead of "-0-unTimeout". The tests use a
    // top of "0" for an item the check cannot find.
    std::string id;
    std::string nickname;
    std::string message;
    std::string time;  // e.g. "130秒后超时"
    std::string top = "245.5";
};

struct Page {
    std::string counter = "(3)";  // what follows 今日接待, up to "<"
    std::vector<Item> items{};
    // Whether the today tab's active line is present. Tests show the tab's click script runs only
    // when it is missing.
    bool tabActive = true;
    std::string extra{};  // more text in the body (UTF-8)
};

// The chat page's source. With positions, every item carries the usertop attribute that the
// position script leaves on it.
std::string chatPage(const Page& page, bool withPositions = false)
{
    std::string html = R"(<html><head><meta name="description" keywords="拼多多客服平台"></head><body>)"
                       "\n";
    html += R"(<div class="conv-tab"><span class="conv-today">今日接待)" + page.counter + "</span>";
    if (page.tabActive)
        html += R"(<i class="tabs-active-line left"></i>)";
    html += "</div>\n";
    for (const Item& item : page.items) {
        // Each item is a conv-item div whose data-random starts with the id. One test matches the
        // hit-test script by that prefix.
        html += R"(<div data-random=")" + item.id + R"(-0-unTimeout" class="conv-item")";
        // Positions appear only in the source the view returns for the position query, never in
        // the text handed to checkChatPage.
        if (withPositions)
            html += R"( usertop=")" + item.top + R"(")";
        html += R"(><span class="nickname-span">)" + item.nickname + R"(</span><p class="chat-message-content">)"
                + item.message + R"(</p><p class="chat-unreply-time">)" + item.time + "</p></div>\n";
    }
    html += page.extra + "</body></html>";
    // The whole page is converted at once, as the check receives the page's source in GBK.
    return gbk(html);
}

// Parts of the two scripts by which the page tells where the buyer's conversation is: the
// click's hit test and the open conversation.
const std::string kHitTest = "elementFromPoint";
const std::string kOpenConversation = "classList.contains('active')";

class ChatPageCheckTest : public ::testing::Test
{
protected:
    // The template must be written before the database and the editor open it. The watched
    // patterns let the user-info body stored by loadReports be captured. The calls are cleared
    // last, so tests see only what the check does. Defaults: keyboard idle, window in the
    // background.
    ChatPageCheckTest()
    {
        m_state.programDir.set(m_dir.path());
        m_state.platformUrl.set("https://mms.pinduoduo.com");
        m_state.accountDir.set(m_dir.path());
        m_state.logDir.set(m_dir.path() / "log");
        const auto path = m_dir.path() / "autoreply.db";
        EXPECT_TRUE(RuleStore::writeTemplate(path));
        EXPECT_TRUE(m_rules.open(path));
        EXPECT_TRUE(m_editor.open(path));
        m_chatView = m_bridge.createBrowser("https://mms.pinduoduo.com/chat-merchant/index.html", BrowserHost::Chat);
        m_state.appendBrowser(m_chatView);
        // The folder is shop_a's, and the chat page's loads report shop_a (see check()).
        m_state.folderAccount.set("shop_a");
        for (const std::string& pattern : watchedResponsePatterns("https://mms.pinduoduo.com"))
            m_bridge.addResourceTarget(pattern);
        // The item is under the click, and the click opens its conversation.
        m_bridge.setScriptResultContaining(m_chatView, kHitTest, "true");
        m_bridge.setScriptResultContaining(m_chatView, kOpenConversation, "true");
        m_bridge.clearCalls();
        m_state.keyboardIdle.store(true);
        m_ui.setActive(false);
    }

    void saveRules(const std::vector<std::pair<std::string, std::string>>& fuzzyRules,
                   const std::vector<std::string>& randomReplies = {})
    {
        std::vector<KeywordRule> rules;
        for (const auto& [keyword, reply] : fuzzyRules)
            rules.push_back({0, "1", "1", gbk(keyword), gbk(reply)});
        std::vector<RandomReply> replies;
        for (const std::string& reply : randomReplies)
            replies.push_back({0, "1", gbk(reply)});
        ASSERT_TRUE(m_editor.replaceAllRules(rules, replies));
    }

    void switches(bool keywords, bool random)
    {
        // The check reads the switches at each check, so a test can change them between checks.
        m_settings.write(Setting::KeywordsReply, keywords);
        m_settings.write(Setting::RandomReply, random);
    }

    // The chat view's page load reports the account in its user-info response.
    void loadReports(const std::string& account)
    {
        // Stored on the chat view's current load generation, so a changed generation needs a new
        // report.
        m_bridge.captures().store(m_chatView, kUserInfo, R"({"success":true,"result":{"username":")" + account + R"("}})");
    }

    // Checks the page; the view's own source (for the position query) is the same page with
    // the positions in it. Unless a test says otherwise (m_loadsReportTheFolder), the page load
    // has reported the folder's account, as the platform's page does as it boots.
    void check(const Page& page)
    {
        // The report comes before the check, so the load's account is known when the page is read.
        if (m_loadsReportTheFolder)
            loadReports("shop_a");
        m_bridge.setPageSource(m_chatView, chatPage(page, true));
        m_check.checkChatPage(chatPage(page), m_chatView);
    }

    Calls bridgeCalls(const char* kind)
    {
        Calls found;
        const std::string prefix = std::string(kind) + " " + std::to_string(m_chatView);
        for (const std::string& call : m_bridge.calls()) {
            // A call counts when it starts with the kind and the view's number.
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        }
        return found;
    }
    std::string typed()
    {
        const Calls calls = bridgeCalls("type");
        const std::string prefix = "type " + std::to_string(m_chatView) + " ";
        // "(nothing)" stands for no typing at all; otherwise the text of the last typing call,
        // with its prefix removed.
        return calls.empty() ? std::string("(nothing)") : calls.back().substr(prefix.size());
    }
    std::string missLog() { return readFileBytes(m_dir.path() / "keyworderrorlog.txt"); }
    // The fixed clock time, four spaces, the message, four spaces, CR LF, all in GBK.
    std::string missLine(const std::string& message) { return gbk("2024/03/03 14:05:09    " + message + "    \r\n"); }
    // The operation log's file is named after the local clock's date.
    std::string operationLog() { return readFileBytes(m_dir.path() / "log" / "20240303.txt"); }

    static inline const std::string kUserInfo = "https://mms.pinduoduo.com/janus/api/new/userinfo";

    // Members are built in declaration order, and several take those declared above them, so the
    // order must stay.
    TempDir m_dir;
    AppState m_state;
    bool m_loadsReportTheFolder = true;
    SettingsStore m_settings{m_state};
    // A fixed local time, so log lines and file names are known in advance.
    fakes::FakeLocalClock m_localClock{CivilTime{2024, 3, 3, 14, 5, 9}};
    OperationLog m_log{m_state, m_localClock};
    MissLog m_missLog{m_state, m_localClock};
    RuleDatabase m_rules;
    RuleStore m_editor;
    fakes::FakeBrowserBridge m_bridge;
    fakes::FakeChatCheckUi m_ui;
    fakes::FakeWorkerClock m_clock;
    fakes::FakeRandomSource m_random{5};
    // The sender waits on m_clock. Tests hook that clock to press keys during its pauses.
    ChatReplySender m_sender{m_state, m_bridge, m_ui, m_clock, m_random};
    // The check's own: the sequence's pauses move the sender's clock on.
    fakes::FakeWorkerClock m_checkClock;
    ChatPageCheck m_check{m_state, m_bridge, m_ui, m_settings, m_rules, m_log, m_missLog, m_sender, m_random, m_checkClock};
    BrowserHandle m_chatView = 0;
};

} // namespace

// One to nine gives one digit and width 14. Ten and over gives width 24, with counts above 99
// shown as "99". Zero and negatives hide the badge and keep its earlier text and width.
TEST(TodayBadge, TextWidthAndVisibility)
{
    const TodayBadge hidden{"7", 14, false};
    const struct {
        int count;
        TodayBadge shows;
    } cases[] = {
        {3, {"3", 14, true}},    {9, {"9", 14, true}},    {10, {"10", 24, true}}, {99, {"99", 24, true}},
        {150, {"99", 24, true}}, {0, {"7", 14, false}}, {-2, {"7", 14, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(updateTodayBadge(hidden, c.count), c.shows) << c.count;

    // Shown and wide: one digit makes it narrow again; 0 hides it and leaves its text and width.
    const TodayBadge shown{"12", 24, true};
    EXPECT_EQ(updateTodayBadge(shown, 3), (TodayBadge{"3", 14, true}));
    EXPECT_EQ(updateTodayBadge(shown, 0), (TodayBadge{"12", 24, false}));
}

// Every check names the view as both last checked and chat browser, and reports the count to the
// window. It flashes only while the window is in the background, whatever the count.
TEST_F(ChatPageCheckTest, BadgeAndFlashingFollowTheCounterAndTheWindow)
{
    check(Page{"(3)"});
    EXPECT_EQ(m_ui.calls(), (Calls{"today 3", "flash"}));
    EXPECT_EQ(m_state.lastCheckedBrowser.load(), m_chatView);
    EXPECT_EQ(m_state.chatBrowser.load(), m_chatView);

    // Flashing at every check while in the background, whatever the count; none while active.
    m_ui.clearCalls();
    check(Page{"(0)"});
    EXPECT_EQ(m_ui.calls(), (Calls{"today 0", "flash"}));
    m_ui.clearCalls();
    m_ui.setActive(true);
    check(Page{"(150)"});
    EXPECT_EQ(m_ui.calls(), Calls{"today 150"});

    // No counter: the badge is hidden and nothing flashes.
    m_ui.clearCalls();
    m_ui.setActive(false);
    check(Page{"<"});
    EXPECT_EQ(m_ui.calls(), Calls{"today 0"});
}

TEST_F(ChatPageCheckTest, NotAChatPageOnlyNamesTheLastCheckedView)
{
    // Neither page is the chat page's markup: the view is named as last checked, the chat browser
    // stays 0, and the window and bridge get no calls, although the second page holds the counter
    // text.
    m_check.checkChatPage("", m_chatView);
    m_check.checkChatPage(gbk("<html>今日接待(5)<p>账户在别处登录</p></html>"), m_chatView);
    EXPECT_EQ(m_state.lastCheckedBrowser.load(), m_chatView);
    EXPECT_EQ(m_state.chatBrowser.load(), 0u);
    EXPECT_EQ(m_ui.calls(), Calls{});
    EXPECT_EQ(m_bridge.calls(), Calls{});
}

// The error text inside a buyer's message neither reloads nor stops the reply. Only error text
// elsewhere in the body reloads, as the following tests show.
TEST_F(ChatPageCheckTest, ErrorTextInABuyersMessageIsNotThePlatformsError)
{
    switches(true, false);
    saveRules({{"在", "您好"}});
    check(Page{"(1)", {{"1001", "小王", "在吗？网络连接失败了", "30秒后超时"}}});
    EXPECT_EQ(bridgeCalls("reload"), Calls{});
    EXPECT_EQ(typed(), gbk("您好"));
}

// The check goes back only when the view shows the error page under the program folder's data. It
// goes back by loading the chat page with "?r=" followed by 17 characters.
TEST_F(ChatPageCheckTest, AViewOnTheLocalErrorPageGoesBackToTheChatPage)
{
    const std::string errorPage = "file://" + (m_dir.path() / "data" / "error.html").string();
    const std::string errorSource = gbk("<html><head><title>网络连接失败</title></head><body><h1>网络连接失败</h1></body></html>");
    const struct {
        const char* name;
        std::string address;
        bool goesBack;
    } cases[] = {
        {"the error page", errorPage, true},
        {"another local page", "file://" + (m_dir.path() / "data" / "test.html").string(), false},
        {"the platform's login page", "https://mms.pinduoduo.com/login", false},
    };
    for (const auto& c : cases) {
        m_bridge.loadUrl(m_chatView, c.address);
        m_bridge.clearCalls();
        m_check.checkChatPage(errorSource, m_chatView);
        const Calls loads = bridgeCalls("load");
        ASSERT_EQ(loads.size(), c.goesBack ? 1u : 0u) << c.name;
        if (c.goesBack) {
            const std::string chatPage = "load " + std::to_string(m_chatView) + " https://mms.pinduoduo.com/chat-merchant/index.html?r=";
            EXPECT_EQ(loads[0].substr(0, chatPage.size()), chatPage);
            EXPECT_EQ(loads[0].size(), chatPage.size() + 17);
        }
        EXPECT_EQ(m_state.lastCheckedBrowser.load(), m_chatView);
    }
}

// The reload is the only bridge call: no tab click and no reply, though the badge and flashing
// still follow the counter.
TEST_F(ChatPageCheckTest, ErrorTextReloadsAndSendsNothing)
{
    switches(true, true);
    saveRules({{"在", "您好"}});
    check(Page{"(5)", {{"1001", "小王", "在吗", "30秒后超时"}}, true, "<p>网络连接失败</p>"});
    EXPECT_EQ(m_ui.calls(), (Calls{"today 5", "flash"}));
    EXPECT_EQ(m_bridge.calls(), Calls{"reload " + std::to_string(m_chatView)});
    EXPECT_EQ(operationLog(), "");
}

// With a count of 0 the check touches the page not at all, though the tab is inactive and a buyer
// waits.
TEST_F(ChatPageCheckTest, ZeroCountHidesTheBadgeAndSendsNothing)
{
    switches(true, true);
    saveRules({{"在", "您好"}});
    check(Page{"(0)", {{"1001", "小王", "在吗", "30秒后超时"}}, false});
    EXPECT_EQ(m_bridge.calls(), Calls{});
    EXPECT_EQ(missLog(), "");
}

// With both switches off there is nothing to reply with, so the tab is not clicked and no rule is
// looked up.
TEST_F(ChatPageCheckTest, BothSwitchesOffMeansNoTabClickNoLookupNoMissLine)
{
    switches(false, false);
    check(Page{"(2)", {{"1001", "小王", "在吗", "30秒后超时"}}, false});
    EXPECT_EQ(m_bridge.calls(), Calls{});
    EXPECT_EQ(missLog(), "");
}

// While the tab is inactive, the first script is the tab's click. The reply still goes to the
// buyer in the list read before that click. With the tab active, no script calls the tab function.
TEST_F(ChatPageCheckTest, TodayTabIsClickedOnlyWhileInactiveAndTheListReadBeforeIsUsed)
{
    switches(true, false);
    saveRules({{"在", "您好"}});
    check(Page{"(2)", {{"1001", "小王", "在吗", "30秒后超时"}}, false});
    const Calls scripts = bridgeCalls("script");
    ASSERT_GE(scripts.size(), 2u);
    EXPECT_EQ(scripts[0], "script " + std::to_string(m_chatView) + " " + todayTabScript());
    EXPECT_EQ(typed(), gbk("您好"));

    m_bridge.clearCalls();
    check(Page{"(2)", {{"1001", "小王", "在吗", "30秒后超时"}}, true});
    for (const std::string& script : bridgeCalls("script"))
        EXPECT_EQ(script.find("Todayreception"), std::string::npos);
}

// The script is pinned exactly: GBK text, CR LF line ends, and the call at the end without a line
// end.
TEST_F(ChatPageCheckTest, TodayTabScriptAsThePageExpectsIt)
{
    EXPECT_EQ(todayTabScript(), gbk("function Todayreception(){\r\n"
                                    "// 点击【今日接待】\r\n"
                                    "// 获取客户标签元素\r\n"
                                    "let customerTab = document.querySelector('.conv-tab .conv-today');\r\n"
                                    "// 模拟鼠标点击事件\r\n"
                                    "let mouseEvent = document.createEvent('MouseEvents');\r\n"
                                    "mouseEvent.initEvent('click', true, true);\r\n"
                                    "// 触发点击事件\r\n"
                                    "customerTab.dispatchEvent(mouseEvent);\r\n"
                                    "}\r\n"
                                    "Todayreception()"));
}

// With a delay threshold of 120, the entry showing 130 seconds is passed over without a miss line,
// and the one showing 119 is answered. The position script is asked for id 2002.
TEST_F(ChatPageCheckTest, DelaySkipsEntriesAtOrAboveTheThreshold)
{
    switches(true, false);
    m_settings.write(Setting::DelayReply, true);
    m_settings.write(Setting::DelayReplyTime, "120");
    saveRules({{"在", "您好"}});
    check(Page{"(2)", {{"2001", "A", "在吗", "130秒后超时"}, {"2002", "B", "在不在", "119秒后超时"}}});
    // The first is skipped without a miss line; the second is clicked with its own id.
    EXPECT_EQ(missLog(), "");
    EXPECT_EQ(bridgeCalls("script").front(), "script " + std::to_string(m_chatView) + " " + positionScript("2002"));
    EXPECT_EQ(typed(), gbk("您好"));
    EXPECT_NE(operationLog().find(gbk("[B|在不在|您好]")), std::string::npos);
}

// A time with no seconds in it counts as under the threshold, so it is answered.
TEST_F(ChatPageCheckTest, TimeWithoutSecondsQualifiesUnderTheDelay)
{
    switches(true, false);
    m_settings.write(Setting::DelayReply, true);
    saveRules({{"在", "您好"}});
    check(Page{"(1)", {{"2001", "A", "在吗", "即将超时"}}});
    EXPECT_EQ(typed(), gbk("您好"));
}

// The same three misses over three checks are logged once each. A buyer whose message changes is
// logged again. A buyer who left the list and comes back with the same message is logged again.
TEST_F(ChatPageCheckTest, AMissIsLoggedOnceWhileTheBuyerWaitsWithIt)
{
    switches(true, false);
    saveRules({{"发货", "今天发"}});
    const Page page{"(3)", {{"1", "a", "在吗", "30秒"}, {"2", "b", "你好", "30秒"}, {"3", "c", "便宜点", "30秒"}}};
    check(page);
    check(page);
    check(page);
    EXPECT_EQ(missLog(), missLine("在吗") + missLine("你好") + missLine("便宜点"));
    EXPECT_EQ(typed(), "(nothing)");
    EXPECT_EQ(operationLog(), "");

    // A new message is logged; a buyer who left the list and writes the same again is logged again.
    check(Page{"(3)", {{"1", "a", "在吗", "30秒"}, {"2", "b", "还有吗", "30秒"}}});
    check(Page{"(3)", {{"1", "a", "在吗", "30秒"}, {"2", "b", "还有吗", "30秒"}, {"3", "c", "便宜点", "30秒"}}});
    EXPECT_EQ(missLog(), missLine("在吗") + missLine("你好") + missLine("便宜点") + missLine("还有吗")
                             + missLine("便宜点"));
}

// The first entry misses its keyword and falls back to the random reply, which waits for the
// keyboard. Four checks log its miss once, and the second entry is never reached.
TEST_F(ChatPageCheckTest, MissesBeforeAReplyThatWaitsForTheKeyboardAreLoggedOnce)
{
    switches(true, true);
    saveRules({{"发货", "今天发"}}, {"稍等"});
    m_state.keyboardIdle.store(false);
    const Page page{"(2)", {{"1", "a", "在吗", "30秒"}, {"2", "b", "发货吗", "30秒"}}};
    for (int poll = 0; poll < 4; ++poll)
        check(page);
    EXPECT_EQ(missLog(), missLine("在吗"));
}

// A miss is logged for the first entry before the random reply is sent to it. The second entry,
// whose keyword would match, is not reached.
TEST_F(ChatPageCheckTest, KeywordMissThenRandomReplyForTheFirstEntry)
{
    switches(true, true);
    saveRules({{"发货", "今天发"}}, {"稍等"});
    check(Page{"(2)", {{"1", "a", "在吗", "30秒"}, {"2", "b", "发货吗", "30秒"}}});
    EXPECT_EQ(missLog(), missLine("在吗"));
    EXPECT_EQ(typed(), gbk("稍等"));
    EXPECT_EQ(bridgeCalls("script").front(), "script " + std::to_string(m_chatView) + " " + positionScript("1"));
}

// With empty tables there is no reply, so the check makes no bridge call at all.
TEST_F(ChatPageCheckTest, EmptyRandomTableYieldsNothing)
{
    switches(false, true);
    saveRules({}, {});
    check(Page{"(2)", {{"1", "a", "在吗", "30秒"}, {"2", "b", "你好", "30秒"}}});
    EXPECT_EQ(m_bridge.calls(), Calls{});
}

// With RandomReplyText off and RandomCharacter on, the reply is one of the emoji codes. It gets no
// suffix, although the keyword suffix switch is on.
TEST_F(ChatPageCheckTest, EmojiModeSendsACodeWithoutSuffix)
{
    switches(false, true);
    m_settings.write(Setting::RandomReplyText, false);
    m_settings.write(Setting::RandomCharacter, true);
    m_settings.write(Setting::KeywordRandomCharacter, true);
    check(Page{"(1)", {{"1", "a", "在吗", "30秒"}}});
    const std::vector<std::string>& codes = emojiCodes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), typed()), codes.end()) << typed();
}

// The random suffix is added to keyword replies only with KeywordRandomCharacter on. It adds 10
// bytes after the reply.
TEST_F(ChatPageCheckTest, KeywordRepliesGetTheSuffixOnlyWithItsSwitch)
{
    switches(true, true);
    saveRules({{"在", "您好"}}, {"稍等"});
    m_settings.write(Setting::RandomCharacter, true);
    check(Page{"(1)", {{"1", "a", "在吗", "30秒"}}});
    EXPECT_EQ(typed(), gbk("您好"));

    m_settings.write(Setting::KeywordRandomCharacter, true);
    check(Page{"(1)", {{"1", "a", "在吗", "30秒"}}});
    const std::string reply = typed();
    ASSERT_EQ(reply.size(), gbk("您好").size() + 10);
    EXPECT_EQ(reply.substr(0, gbk("您好").size()), gbk("您好"));
}

// With the keyboard gate shut, no script runs, not even the position query, and the check stops at
// the first entry that has a reply.
TEST_F(ChatPageCheckTest, KeyboardNotIdleSendsNothingAndLogsNothing)
{
    switches(true, false);
    saveRules({{"在", "您好"}});
    m_state.keyboardIdle.store(false);
    check(Page{"(1)", {{"1", "a", "在吗", "30秒"}, {"2", "b", "你好", "30秒"}}});
    EXPECT_EQ(bridgeCalls("script"), Calls{});
    EXPECT_EQ(typed(), "(nothing)");
    EXPECT_EQ(operationLog(), "");
    // The check ended at the first entry with a reply: the second was not looked up.
    EXPECT_EQ(missLog(), "");
}

// accountChanged is cleared at the start of each pair. Once another account is reported, the flag
// stays set and the folder's account coming back is not answered either. The second pair's names
// would read the same in GBK, so the accounts are compared as written.
TEST_F(ChatPageCheckTest, APageOfAnotherAccountIsNotAnsweredWithTheFoldersRules)
{
    switches(true, false);
    saveRules({{"在", "您好"}});
    // The chat view's own user-info response tells whose page it shows.
    m_loadsReportTheFolder = false;
    const auto signedIn = [](const std::string& name) {
        return R"({"success":true,"result":{"username":")" + name + R"("}})";
    };
    // The folder's account and another one; the second pair differ only in a character GBK
    // cannot hold (both read "诺岚旗舰店:小美?" in GBK).
    const std::pair<std::string, std::string> accounts[] = {
        {"shop_a", "shop_b"},
        {"诺岚旗舰店:小美😀", "诺岚旗舰店:小美😁"},
    };
    int round = 0;
    for (const auto& [folderAccount, other] : accounts) {
        m_state.folderAccount.set(folderAccount);
        m_state.accountChanged.store(false);
        const struct {
            const char* name;
            std::string body;
            bool answered;
        } cases[] = {
            {"the folder's account", signedIn(folderAccount), true},
            // Answers that are not whole replace nothing: the load's account stays the folder's.
            {"the login page's answer", R"({"success":false,"error_msg":"expired"})", true},
            {"a success without a name", R"({"success":true,"result":{}})", true},
            {"another account", signedIn(other), false},
            {"the folder's account again", signedIn(folderAccount), false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(folderAccount + ": " + c.name);
            m_bridge.captures().store(m_chatView, kUserInfo, c.body);
            m_bridge.clearCalls();
            std::filesystem::remove_all(m_dir.path() / "log");
            std::filesystem::remove(m_dir.path() / "keyworderrorlog.txt");
            // New buyers each round: one whose message no rule matches, one that a rule answers.
            const std::string id = std::to_string(++round);
            check(Page{"(2)", {{"10" + id, "a", "你好", "30秒"}, {"20" + id, "b", "在吗", "30秒"}}});
            EXPECT_EQ(typed(), c.answered ? gbk("您好") : "(nothing)");
            EXPECT_EQ(operationLog().empty(), !c.answered);
            EXPECT_EQ(missLog().empty(), !c.answered);
            EXPECT_EQ(m_state.accountChanged.load(), !c.answered);
        }
    }
}

// Until the current load has reported the folder's account, nothing is read, typed or logged. A
// report on an earlier generation counts for nothing after changeLoadGeneration.
TEST_F(ChatPageCheckTest, APageLoadIsAnsweredOnlyOnceItHasReportedTheFoldersAccount)
{
    switches(true, false);
    saveRules({{"在", "您好"}});
    m_loadsReportTheFolder = false;
    const Page first{"(2)", {{"1", "a", "你好", "30秒"}, {"2", "b", "在吗", "30秒"}}};
    // The load's user info is still on its way: nothing looked up, typed or written.
    check(first);
    EXPECT_EQ(typed(), "(nothing)");
    EXPECT_EQ(operationLog(), "");
    EXPECT_EQ(missLog(), "");
    loadReports("shop_a");
    check(first);
    EXPECT_EQ(typed(), gbk("您好"));

    // The page loads again (another account may have signed in meanwhile): what the load before
    // reported counts for nothing, until this load's own answer has come.
    m_bridge.changeLoadGeneration(m_chatView);
    m_bridge.clearCalls();
    const Page second{"(1)", {{"3", "c", "在吗", "30秒"}}};
    check(second);
    EXPECT_EQ(typed(), "(nothing)");
    loadReports("shop_a");
    check(second);
    EXPECT_EQ(typed(), gbk("您好"));
    EXPECT_FALSE(m_state.accountChanged.load());
}

// Every row runs one check with one waiting buyer, and compares the whole operation log with the
// line expected for what the page did. A draft in the reply box writes no line at all.
TEST_F(ChatPageCheckTest, TheOperationLogSaysWhetherTheReplyWasSent)
{
    switches(true, false);
    saveRules({{"在", "您好"}});
    const std::string time = "2024/03/03 14:05:09    ";
    // What the page does once the reply is typed.
    enum class PageDoes { Sends, Reloads, KeepsTheText };
    const struct {
        const char* name;
        std::string top;
        bool takesInput;
        std::string replyBox;
        PageDoes page;
        std::string line;  // UTF-8; empty: none
        const char* opens = "true";  // whether the page shows the buyer's conversation as open
    } cases[] = {
        {"sent", "245.5", true, "", PageDoes::Sends, "[自动回复]    [a|在吗|您好]"},
        {"item not found", "0", true, "", PageDoes::Sends, "[自动回复未发送]    [a|在吗|您好] 未找到会话"},
        {"the conversation did not open", "245.5", true, "", PageDoes::Sends,
         "[自动回复未发送]    [a|在吗|您好] 未打开会话", "false"},
        {"no input", "245.5", false, "", PageDoes::Sends, "[自动回复未发送]    [a|在吗|您好] 无法输入"},
        {"the merchant's draft in the box", "245.5", true, "我还在写", PageDoes::Sends, ""},
        {"the page loaded again", "245.5", true, "", PageDoes::Reloads, "[自动回复未发送]    [a|在吗|您好] 页面已刷新"},
        {"Enter left the text in the box", "245.5", true, "", PageDoes::KeepsTheText,
         "[自动回复未发送]    [a|在吗|您好] 发送未确认"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(m_dir.path() / "log");
        m_bridge.setScriptResultContaining(m_chatView, kOpenConversation, c.opens);
        m_bridge.setTakesInput(m_chatView, c.takesInput);
        m_bridge.setScriptResult(m_chatView, replyBoxTextScript(), gbk(c.replyBox));
        // On the typing call the hook either changes the load generation or leaves the reply in
        // the box, so the read after Enter sees that outcome.
        m_bridge.setCallHook([&](const std::string& call) {
            if (call.rfind("type ", 0) != 0)
                return;
            if (c.page == PageDoes::Reloads)
                m_bridge.changeLoadGeneration(m_chatView);
            if (c.page == PageDoes::KeepsTheText)
                m_bridge.setScriptResult(m_chatView, replyBoxTextScript(), gbk("您好"));
        });
        Item item{"1", "a", "在吗", "30秒"};
        item.top = c.top;
        check(Page{"(1)", {item}});
        EXPECT_EQ(operationLog(), c.line.empty() ? "" : gbk(time + c.line + "\r\n")) << c.name;
        // The hook refers to this row's c, so it is removed before the row ends.
        m_bridge.setCallHook({});
    }
}

// The item that cannot be found is logged once per message, and the next buyer is tried in the
// same check. Only one reply is typed per check, so the third buyer is never reached.
TEST_F(ChatPageCheckTest, AConversationThatCannotBeFoundHoldsUpNoBuyerAfterIt)
{
    switches(true, false);
    saveRules({{"在", "您好"}});
    const std::string time = "2024/03/03 14:05:09    ";
    Item unfound{"1", "a", "在吗", "30秒"};
    unfound.top = "0";
    const Item second{"2", "b", "在吗", "30秒"};
    const Item third{"3", "c", "在吗", "30秒"};
    // The next entry is tried in the same check, and one reply is typed per check; the entry
    // that cannot be found is logged once while it waits with the same message.
    check(Page{"(3)", {unfound, second, third}});
    check(Page{"(3)", {unfound, second, third}});
    EXPECT_EQ(bridgeCalls("type"), (Calls{"type " + std::to_string(m_chatView) + " " + gbk("您好"),
                                         "type " + std::to_string(m_chatView) + " " + gbk("您好")}));
    EXPECT_EQ(bridgeCalls("click").size(), 2u);
    const std::string notFound = time + "[自动回复未发送]    [a|在吗|您好] 未找到会话\r\n";
    const std::string sentToB = time + "[自动回复]    [b|在吗|您好]\r\n";
    EXPECT_EQ(operationLog(), gbk(notFound + sentToB + sentToB));

    // A new message of the same buyer is logged again.
    unfound.message = "在不在";
    check(Page{"(3)", {unfound, second}});
    EXPECT_EQ(operationLog(), gbk(notFound + sentToB + sentToB + time
                                  + "[自动回复未发送]    [a|在不在|您好] 未找到会话\r\n" + sentToB));

    // The merchant's draft still ends the check before any conversation is tried.
    m_bridge.clearCalls();
    m_bridge.setScriptResult(m_chatView, replyBoxTextScript(), gbk("我还在写"));
    check(Page{"(3)", {unfound, second}});
    // The draft read is the only eval: the check ends before any position query or click.
    EXPECT_EQ(bridgeCalls("eval").size(), 1u);
    EXPECT_EQ(bridgeCalls("type"), Calls{});
}

// A covered item is never clicked, so the clicks are b's alone: 3 in 3 checks. An item whose click
// opens nothing is clicked each check before b: 6 clicks.
TEST_F(ChatPageCheckTest, AConversationThePageDoesNotOpenIsPassedOverAndGetsNothingTyped)
{
    // The first buyer's item is covered (the hit test fails: nothing clicked), or its click
    // opens nothing (the page shows another conversation open: nothing typed). Each is passed
    // over for the next buyer, logged once while it waits with the same message.
    switches(true, false);
    saveRules({{"在", "您好"}});
    const std::string time = "2024/03/03 14:05:09    ";
    const std::string view = std::to_string(m_chatView);
    const Item blocked{"1", "a", "在吗", "30秒"};
    const Item next{"2", "b", "在吗", "30秒"};
    for (const bool covered : {true, false}) {
        SCOPED_TRACE(covered ? "covered" : "ignores clicks");
        std::filesystem::remove_all(m_dir.path() / "log");
        m_bridge.clearCalls();
        // The start of the hit-test script for item 1. Its answer outranks the general kHitTest
        // answer for that item only. Both answers for item 1 are reset at the end of each pass.
        const std::string hitTestOfA = "(function (x, y) {\r\n  let elem = document.querySelector('div[data-random=\"1-";
        m_bridge.setScriptResultContaining(m_chatView, hitTestOfA, covered ? "false" : "true");
        m_bridge.setScriptResult(m_chatView, openConversationScript("1"), "false");
        // A new message of the same buyer is logged again.
        Item changed = blocked;
        changed.message = covered ? "在吗？" : "在吗？？";
        check(Page{"(2)", {blocked, next}});
        check(Page{"(2)", {blocked, next}});
        check(Page{"(2)", {changed, next}});
        const Calls clicks = bridgeCalls("click");
        EXPECT_EQ(clicks.size(), covered ? 3u : 6u);
        EXPECT_EQ(bridgeCalls("type"), Calls(3, "type " + view + " " + gbk("您好")));
        EXPECT_EQ(bridgeCalls("enter").size(), 3u);
        // Every Enter went to the second buyer's conversation, confirmed right before it.
        const Calls calls = m_bridge.calls();
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i] == "enter " + view) {
                // Each Enter directly follows the open-conversation check for buyer 2.
                EXPECT_EQ(calls[i - 1], "eval " + view + " " + openConversationScript("2"));
            }
        }
        const std::string sentToB = time + "[自动回复]    [b|在吗|您好]\r\n";
        EXPECT_EQ(operationLog(), gbk(time + "[自动回复未发送]    [a|在吗|您好] 未打开会话\r\n" + sentToB + sentToB + time
                                      + "[自动回复未发送]    [a|" + changed.message + "|您好] 未打开会话\r\n" + sentToB));
        m_bridge.setScriptResultContaining(m_chatView, hitTestOfA, "true");
        m_bridge.setScriptResult(m_chatView, openConversationScript("1"), "true");
    }
}

// Enter was pressed, then the chat view loaded again before the page was seen taking the text.
TEST_F(ChatPageCheckTest, AReplyWhosePageLoadedAgainAfterEnterIsLoggedByTheNextRead)
{
    switches(true, false);
    saveRules({{"在", "您好"}});
    const std::string time = "2024/03/03 14:05:09    ";
    const std::string sent = time + "[自动回复]    [a|在吗|您好]\r\n";
    const std::string notSent = time + "[自动回复未发送]    [a|在吗|您好] 页面已刷新\r\n";
    const Item waiting{"1", "a", "在吗", "30秒"};
    // The buyer's item as it looks once answered: the reply as its last message and no waiting
    // time.
    const std::string answered = R"(<div data-random="1-0-unTimeout" class="conv-item"><span class="nickname-span">a</span>)"
                                 R"(<p class="chat-message-content">您好</p></div>)";
    const Item other{"2", "b", "你好", "30秒"};
    const struct {
        const char* name;
        std::vector<Page> nextReads;  // the reads after the one whose reply was entered
        std::string log;              // UTF-8
        size_t typed;
    } cases[] = {
        {"the page sent it on its way out", {Page{"(1)", {}, true, answered}}, sent, 1},
        {"the buyer no longer waits (a list without answered conversations)", {Page{"(1)", {other}}}, sent, 1},
        {"the buyer still waits: not sent, and sent again", {Page{"(1)", {waiting}}}, notSent + sent, 2},
        {"a page still building its list tells nothing yet", {Page{"(1)"}, Page{"(1)", {}, true, answered}}, sent, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_dir.path() / "log");
        m_bridge.clearCalls();
        // Enter changes the load generation, so the first check cannot confirm the send and writes
        // no line.
        m_bridge.setCallHook([&](const std::string& call) {
            if (call.rfind("enter ", 0) == 0)
                m_bridge.changeLoadGeneration(m_chatView);
        });
        check(Page{"(1)", {waiting}});
        EXPECT_EQ(operationLog(), "");
        m_bridge.setCallHook({});
        for (const Page& page : c.nextReads)
            check(page);
        EXPECT_EQ(operationLog(), gbk(c.log));
        EXPECT_EQ(bridgeCalls("type").size(), c.typed);
    }
}

// Buyers held back for the merchant: the keyboard gate shut, a key pressed during the sequence,
// the merchant's draft in the reply box.
TEST_F(ChatPageCheckTest, BuyersHeldBackForTheMerchantForMoreThanThirtySecondsAreReportedOnce)
{
    switches(true, false);
    saveRules({{"在", "您好"}});
    const std::string time = "2024/03/03 14:05:09    ";
    const Page page{"(2)", {{"1", "a", "在吗", "30秒"}, {"2", "b", "在吗", "30秒"}}};
    enum class Hold { GateShut, KeyDuringTheSequence, Draft };
    const struct {
        Hold hold;
        std::string line;  // UTF-8
    } cases[] = {
        {Hold::GateShut, "[自动回复等待]    [a|在吗] 等待键盘空闲，买家已等待超过30秒"},
        {Hold::KeyDuringTheSequence, "[自动回复等待]    [a|在吗] 等待键盘空闲，买家已等待超过30秒"},
        {Hold::Draft, "[自动回复等待]    [a|在吗] 回复框中有草稿，买家已等待超过30秒"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.hold));
        // A check with nobody waiting ends any hold timed in the row before.
        check(Page{"(2)"});  // nobody waits: no hold goes on
        std::filesystem::remove_all(m_dir.path() / "log");
        const auto holdBack = [&](bool on) {
            // Each hold is set through its own channel: the idle flag, a key press counted at
            // every pause of the sender, or a draft in the reply box.
            m_state.keyboardIdle.store(!(on && c.hold == Hold::GateShut));
            // on is captured by value; the hook runs during later checks, after holdBack has
            // returned.
            m_clock.setHook([&, on](std::chrono::milliseconds) {
                if (on && c.hold == Hold::KeyDuringTheSequence)
                    m_state.keyPresses.fetch_add(1);
            });
            m_bridge.setScriptResult(m_chatView, replyBoxTextScript(), on && c.hold == Hold::Draft ? gbk("我还在写") : "");
        };
        // Held from the first check on: nothing at 30 seconds, one line after, none again.
        holdBack(true);
        const auto checkAfter = [&](int seconds) {
            m_checkClock.advance(std::chrono::seconds(seconds));
            check(page);
        };
        // The hold is timed from the first held check. At 30 seconds nothing is written; at 31 the
        // line is written once, and the checks at 36 and 96 seconds add nothing.
        checkAfter(0);
        checkAfter(15);
        checkAfter(15);
        EXPECT_EQ(operationLog(), "");
        checkAfter(1);
        checkAfter(5);
        checkAfter(60);
        const std::string held = gbk(time + c.line + "\r\n");
        EXPECT_EQ(operationLog(), held);
        EXPECT_EQ(bridgeCalls("enter"), Calls{});

        // Sent once the merchant is done; a later hold is timed, and reported, afresh.
        holdBack(false);
        check(page);
        holdBack(true);
        checkAfter(0);
        // The new hold is timed from 0 again: 20 seconds writes nothing, 31 writes the line a
        // second time.
        checkAfter(20);
        checkAfter(11);
        EXPECT_EQ(operationLog(), held + gbk(time + "[自动回复]    [a|在吗|您好]\r\n") + held);
        m_clock.setHook({});
        m_bridge.clearCalls();
    }
}

TEST_F(ChatPageCheckTest, KeyPressedDuringTheSendWritesNoLine)
{
    switches(true, false);
    saveRules({{"在", "您好"}});
    // A key press at every pause of the sender stops the send before typing, and no line is
    // written.
    m_clock.setHook([&](std::chrono::milliseconds) { m_state.keyPresses.fetch_add(1); });
    check(Page{"(1)", {{"1", "a", "在吗", "30秒"}}});
    EXPECT_EQ(typed(), "(nothing)");
    EXPECT_EQ(operationLog(), "");
}

TEST_F(ChatPageCheckTest, ReplyIsTypedAndLogged)
{
    switches(true, false);
    saveRules({{"在", "您好"}});
    check(Page{"(1)", {{"9001", "小王", "在吗", "30秒后超时"}}});
    const Calls calls = m_bridge.calls();
    ASSERT_EQ(calls.size(), 13u);
    const std::string view = std::to_string(m_chatView);
    EXPECT_EQ(calls[0], "eval " + view + " " + replyBoxTextScript());
    EXPECT_EQ(calls[1], "script " + view + " " + positionScript("9001"));
    EXPECT_EQ(calls[2], "source " + view);
    EXPECT_NE(calls[3].find(kHitTest), std::string::npos);
    // The click's last field is 275 for the item's usertop of 245.5.
    EXPECT_EQ(calls[4].substr(calls[4].rfind(' ')), " 275");
    EXPECT_EQ(calls[5], "focus " + view);
    EXPECT_EQ(calls[6], "script " + view + " " + replyBoxScript());
    EXPECT_EQ(calls[7], "eval " + view + " " + openConversationScript("9001"));
    EXPECT_EQ(calls[8], "eval " + view + " " + replyBoxTextScript());
    EXPECT_EQ(calls[9], "type " + view + " " + gbk("您好"));
    EXPECT_EQ(calls[10], "eval " + view + " " + openConversationScript("9001"));
    EXPECT_EQ(calls[11], "enter " + view);
    // The reply box is read again after Enter to see whether the page took the text.
    EXPECT_EQ(calls[12], "eval " + view + " " + replyBoxTextScript());
    EXPECT_EQ(operationLog(), gbk("2024/03/03 14:05:09    [自动回复]    [小王|在吗|您好]\r\n"));
    EXPECT_EQ(autoReplyDetail(gbk("小王"), gbk("在吗"), gbk("您好")), gbk("[小王|在吗|您好]"));
}
