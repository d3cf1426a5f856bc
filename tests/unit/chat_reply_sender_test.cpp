#include "autoreply/chat_reply_sender.h"

#include "autoreply/chat_page.h"
#include "common/random.h"
#include "common/regex_helper.h"
#include "common/text.h"
#include "fakes/fake_browser_bridge.h"
#include "fakes/fake_chat_check_ui.h"
#include "fakes/fake_worker_clock.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace korvane;
using namespace std::chrono_literals;
using Calls = std::vector<std::string>;

namespace {

// One conversation item as the page holds it once the position script has run.
std::string itemLine(const std::string& id, const std::string& top)
{
    return R"html(<div data-random=")html" + id + R"html(-0-unTimeout" class="chat-item" usertop=")html" + top
           + R"html("><span class="nickname-span">n</span></div>)html";
}

std::string pageWith(const std::vector<std::string>& lines)
{
    std::string page = "<html><body>\n";
    for (const std::string& line : lines)
        page += line + "\n";
    return page + "</body></html>";
}

class ChatReplySenderTest : public ::testing::Test
{
protected:
    ChatReplySenderTest()
    {
        m_chatView = m_bridge.createBrowser("https://mms.pinduoduo.com/chat-merchant/index.html", BrowserHost::Chat);
        m_state.appendBrowser(m_chatView);
        m_state.chatBrowser.store(m_chatView);
        m_bridge.clearCalls();
        seedUniformRandomForTesting(3);
    }

    std::string view(const char* what) { return std::string(what) + " " + std::to_string(m_chatView); }

    AppState m_state;
    fakes::FakeBrowserBridge m_bridge;
    fakes::FakeChatCheckUi m_ui;
    fakes::FakeWorkerClock m_clock;
    ChatReplySender m_sender{m_state, m_bridge, m_ui, m_clock};
    BrowserHandle m_chatView = 0;
};

} // namespace

TEST(PositionScript, OrdinaryIdsGiveTheScriptAsItStands)
{
    // The item is scrolled into the list's view at once before it is measured, also in a list
    // that scrolls smoothly (its smooth behaviour is switched off for that scroll, and put back):
    // the click goes where the item is seen, never below the view onto another conversation. A
    // position left from an earlier run is removed first, so an item that cannot be measured
    // has none.
    const std::string expected =
        "function usertop() {\r\n"
        "  let elem = document.querySelector('div[data-random=\"12345-0-unTimeout\"]');\r\n"
        "  if (elem === null) {\r\n"
        "  return (0);\r\n"
        "} else {\r\n"
        "  elem.removeAttribute('usertop');\r\n"
        "  let smooth = [];\r\n"
        "  for (let box = elem.parentElement; box !== null; box = box.parentElement) {\r\n"
        "    if (getComputedStyle(box).scrollBehavior === 'smooth') {\r\n"
        "      smooth.push([box, box.style.getPropertyValue('scroll-behavior'), "
        "box.style.getPropertyPriority('scroll-behavior')]);\r\n"
        "      box.style.setProperty('scroll-behavior', 'auto', 'important');\r\n"
        "    }\r\n"
        "  }\r\n"
        "  elem.scrollIntoView({block: 'nearest'});\r\n"
        "  for (let [box, value, priority] of smooth) {\r\n"
        "    box.style.setProperty('scroll-behavior', value, priority);\r\n"
        "  }\r\n"
        "  let rect = elem.getBoundingClientRect();\r\n"
        "  elem.setAttribute('usertop', rect.top);\r\n"
        "  return (rect.top);\r\n"
        "}\r\n"
        "}\r\n"
        "usertop()";
    EXPECT_EQ(positionScript("12345"), expected);
    EXPECT_EQ(positionPattern("12345"), R"re(data-random="12345-0-unTimeout".*?usertop="(.*?)")re");
    EXPECT_EQ(positionPattern("aB9_x"), R"re(data-random="aB9_x-0-unTimeout".*?usertop="(.*?)")re");
    EXPECT_EQ(replyBoxScript(), R"js(document.getElementById("replyTextarea").select();)js");
}

TEST(PositionScript, AnIdCanNeitherEndTheStringNorChangeTheSelector)
{
    // The id goes in as data: the content of a selector string inside a script string. The
    // script keeps its lines whatever the id holds.
    const auto selectorLine = [](const std::string& id) {
        const std::string script = positionScript(id);
        EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 22) << id;
        const size_t begin = script.find("\r\n") + 2;
        return script.substr(begin, script.find("\r\n", begin) - begin);
    };
    const struct {
        std::string id;
        std::string line;
    } cases[] = {
        {"a'b", R"js(  let elem = document.querySelector('div[data-random="a\'b-0-unTimeout"]');)js"},
        {R"js(x"],div[x="');alert(1);//)js",
         R"js(  let elem = document.querySelector('div[data-random="x\\\"],div[x=\\\"\');alert(1);//-0-unTimeout"]');)js"},
        {"a</script>b", R"js(  let elem = document.querySelector('div[data-random="a<\/script>b-0-unTimeout"]');)js"},
        {"a\nb", R"js(  let elem = document.querySelector('div[data-random="a\\0A b-0-unTimeout"]');)js"},
        {R"js(a\b)js", R"js(  let elem = document.querySelector('div[data-random="a\\\\b-0-unTimeout"]');)js"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(selectorLine(c.id), c.line) << c.id;
}

TEST(PositionScript, ThePatternTakesTheIdAsLiteralText)
{
    const std::string page = pageWith({itemLine("a1b", "50"), itemLine("a.b", "80"), itemLine("q(1)", "90")});
    const struct {
        const char* id;
        const char* top;  // group 1 of the first match, "" when none
    } cases[] = {
        {"a.b", "80"},     // "." is no wildcard: a1b is not taken
        {"a1b", "50"},
        {"q(1)", "90"},    // parentheses neither fail the pattern nor add a group
        {".*", ""},        // matches nothing rather than any item
        {R"re(a1b-0-unTimeout" usertop="7)re", ""},
    };
    for (const auto& c : cases) {
        RegexHelper regex;
        ASSERT_TRUE(regex.execute(positionPattern(c.id), page)) << c.id;
        EXPECT_EQ(regex.subMatchText(1, 1), c.top) << c.id;
    }
}

TEST_F(ChatReplySenderTest, QueryReadsTheWholePartOfTheTop)
{
    const struct {
        const char* top;
        int expected;
    } cases[] = {{"245.5", 245}, {"-40", -40}, {"-12.5", -12}, {"0.75", 0}, {"abc", 0}, {"", 0}};
    for (const auto& c : cases) {
        m_bridge.setPageSource(m_chatView, pageWith({itemLine("777", c.top)}));
        EXPECT_EQ(m_sender.queryChatItemTop("777"), c.expected) << c.top;
    }
    // Another buyer's item, and no source at all, give 0.
    EXPECT_EQ(m_sender.queryChatItemTop("778"), 0);
    m_bridge.setPageSource(m_chatView, std::nullopt);
    EXPECT_EQ(m_sender.queryChatItemTop("777"), 0);
}

TEST_F(ChatReplySenderTest, ALateAnswerIsNeverTakenForTheNextQuery)
{
    // The first request's answer comes after its time-out: the bridge gives that request
    // nothing and drops the answer. The next request reads its own, newer page.
    m_bridge.queuePageSources(m_chatView, {std::nullopt, pageWith({itemLine("777", "300")})});
    m_bridge.setPageSource(m_chatView, pageWith({itemLine("777", "999")}));
    EXPECT_EQ(m_sender.queryChatItemTop("777"), 0);
    EXPECT_EQ(m_sender.queryChatItemTop("777"), 300);
    EXPECT_EQ(m_sender.queryChatItemTop("777"), 999);
    EXPECT_EQ(m_bridge.calls(), (Calls{view("source"), view("source"), view("source")}));
}

TEST_F(ChatReplySenderTest, SendSequenceInOrder)
{
    m_bridge.setPageSource(m_chatView, pageWith({itemLine("777", "245.5")}));
    m_ui.setMinimized(true);
    size_t callsAtRestore = 0;
    m_ui.setOnRestore([&] { callsAtRestore = m_bridge.calls().size(); });
    std::vector<size_t> callsAtPause;
    m_clock.setHook([&](std::chrono::milliseconds) { callsAtPause.push_back(m_bridge.calls().size()); });

    ChatListEntry entry{"777", gbk("小王"), gbk("在吗"), 30};
    m_sender.typeReply(entry, gbk("您好"));

    const Calls calls = m_bridge.calls();
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0], view("script") + " " + positionScript("777"));
    EXPECT_EQ(calls[1], view("source"));
    EXPECT_EQ(calls[2].rfind(view("click") + " ", 0), 0u);
    const int x = std::stoi(calls[2].substr(view("click").size() + 1));
    EXPECT_GE(x, 20);
    EXPECT_LE(x, 300);
    EXPECT_EQ(calls[2], view("click") + " " + std::to_string(x) + " 275");
    EXPECT_EQ(calls[3], view("focus"));
    EXPECT_EQ(calls[4], view("script") + " " + replyBoxScript());
    EXPECT_EQ(calls[5], view("type") + " " + gbk("您好"));
    EXPECT_EQ(calls[6], view("enter"));
    // A 500 ms pause after the click and after the reply-box selection; the window restored
    // between typing and Enter.
    EXPECT_EQ(m_clock.sleeps(), (std::vector<std::chrono::milliseconds>{500ms, 500ms}));
    EXPECT_EQ(callsAtPause, (std::vector<size_t>{3, 5}));
    EXPECT_EQ(callsAtRestore, 6u);
    EXPECT_EQ(m_ui.calls(), Calls{"restore"});
}

TEST_F(ChatReplySenderTest, ItemAboveTheViewIsClickedAboveIt)
{
    m_bridge.setPageSource(m_chatView, pageWith({itemLine("777", "-40")}));
    m_sender.typeReply({"777", "n", "m", 0}, "r");
    const Calls calls = m_bridge.calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[2].substr(calls[2].rfind(' ')), " -10");
}

TEST_F(ChatReplySenderTest, TopZeroClicksAndTypesNothing)
{
    m_bridge.setPageSource(m_chatView, pageWith({itemLine("777", "0.5")}));
    m_sender.typeReply({"777", "n", "m", 0}, "r");
    EXPECT_EQ(m_bridge.calls(), (Calls{view("script") + " " + positionScript("777"), view("source")}));
    EXPECT_TRUE(m_clock.sleeps().empty());
}

TEST_F(ChatReplySenderTest, ViewThatTakesNoInputGetsNoTypingAndNoEnter)
{
    m_bridge.setPageSource(m_chatView, pageWith({itemLine("777", "100")}));
    m_bridge.setTakesInput(m_chatView, false);
    m_ui.setMinimized(true);
    m_sender.typeReply({"777", "n", "m", 0}, "r");
    const Calls calls = m_bridge.calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[4], view("script") + " " + replyBoxScript());
    EXPECT_EQ(m_ui.calls(), Calls{});
}

TEST_F(ChatReplySenderTest, AStopEndsTheSequenceAtAPause)
{
    m_bridge.setPageSource(m_chatView, pageWith({itemLine("777", "100")}));
    std::stop_source stop;
    m_clock.setHook([&](std::chrono::milliseconds) { stop.request_stop(); });
    m_sender.typeReply({"777", "n", "m", 0}, "r", stop.get_token());
    EXPECT_EQ(m_bridge.calls().size(), 3u);  // script, source, click
}
