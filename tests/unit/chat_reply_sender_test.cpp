#include "autoreply/chat_reply_sender.h"

#include "autoreply/chat_page.h"
#include "common/random.h"
#include "common/regex_helper.h"
#include "common/text.h"
#include "support/fake_browser_bridge.h"
#include "support/fake_chat_check_ui.h"
#include "support/fake_random_source.h"
#include "support/fake_worker_clock.h"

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

// Parts of the two scripts by which the page tells where the buyer's conversation is: the
// click's hit test and the open conversation.
const std::string kHitTest = "elementFromPoint";
const std::string kOpenConversation = "classList.contains('active')";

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
        m_state.keyboardIdle.store(true);  // as the check sees it before it sends
        // The item is under the click, and the click opens its conversation.
        m_bridge.setScriptResultContaining(m_chatView, kHitTest, "true");
        m_bridge.setScriptResultContaining(m_chatView, kOpenConversation, "true");
        m_bridge.clearCalls();
    }

    std::string view(const char* what) { return std::string(what) + " " + std::to_string(m_chatView); }

    AppState m_state;
    fakes::FakeBrowserBridge m_bridge;
    fakes::FakeChatCheckUi m_ui;
    fakes::FakeWorkerClock m_clock;
    fakes::FakeRandomSource m_random{3};
    ChatReplySender m_sender{m_state, m_bridge, m_ui, m_clock, m_random};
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
    EXPECT_EQ(positionPattern("12345"), R"re(data-random="12345-0-unTimeout"[^>]*?usertop="(.*?)")re");
    EXPECT_EQ(positionPattern("aB9_x"), R"re(data-random="aB9_x-0-unTimeout"[^>]*?usertop="(.*?)")re");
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

TEST_F(ChatReplySenderTest, QueryReadsOnlyTheItemsOwnPosition)
{
    // A list on one line: the item that could not be measured has no position of its own, and
    // the position of the item after it is not taken for its.
    const std::string unmeasured = R"html(<div data-random="777-0-unTimeout" class="chat-item"><span>n</span></div>)html";
    m_bridge.setPageSource(m_chatView, pageWith({unmeasured + itemLine("778", "300") + itemLine("779", "420")}));
    EXPECT_EQ(m_sender.queryChatItemTop("777"), 0);
    EXPECT_EQ(m_sender.queryChatItemTop("778"), 300);
    EXPECT_EQ(m_sender.queryChatItemTop("779"), 420);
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

TEST(ReplyBox, WhiteSpaceIsNoDraft)
{
    for (const char* text : {"", " ", "\r\n", "\t \n"})
        EXPECT_FALSE(isDraft(text)) << text;
    for (const std::string& text : {std::string("a"), gbk("您好"), gbk(" 在 "), std::string("\n.")})
        EXPECT_TRUE(isDraft(text)) << text;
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
    EXPECT_EQ(m_sender.typeReply(entry, gbk("您好")), SendOutcome::Sent);

    const Calls calls = m_bridge.calls();
    ASSERT_EQ(calls.size(), 13u);
    EXPECT_EQ(calls[0], view("eval") + " " + replyBoxTextScript());
    EXPECT_EQ(calls[1], view("script") + " " + positionScript("777"));
    EXPECT_EQ(calls[2], view("source"));
    EXPECT_EQ(calls[4].rfind(view("click") + " ", 0), 0u);
    const int x = std::stoi(calls[4].substr(view("click").size() + 1));
    EXPECT_GE(x, 20);
    EXPECT_LE(x, 300);
    EXPECT_EQ(calls[3], view("eval") + " " + hitTestScript("777", x, 275));
    EXPECT_EQ(calls[4], view("click") + " " + std::to_string(x) + " 275");
    EXPECT_EQ(calls[5], view("focus"));
    EXPECT_EQ(calls[6], view("script") + " " + replyBoxScript());
    EXPECT_EQ(calls[7], view("eval") + " " + openConversationScript("777"));
    EXPECT_EQ(calls[8], view("eval") + " " + replyBoxTextScript());
    EXPECT_EQ(calls[9], view("type") + " " + gbk("您好"));
    EXPECT_EQ(calls[10], view("eval") + " " + openConversationScript("777"));
    EXPECT_EQ(calls[11], view("enter"));
    EXPECT_EQ(calls[12], view("eval") + " " + replyBoxTextScript());
    // The point is hit-tested right before the click; the open conversation is asked for before
    // the typing and again right before Enter; the reply box is read before the click, before
    // the typing and after Enter (the page has emptied it: sent); a 500 ms pause after the click
    // and after the reply-box selection; the window restored between typing and Enter.
    EXPECT_EQ(m_clock.sleeps(), (std::vector<std::chrono::milliseconds>{500ms, 500ms}));
    EXPECT_EQ(callsAtPause, (std::vector<size_t>{5, 7}));
    EXPECT_EQ(callsAtRestore, 10u);
    EXPECT_EQ(m_ui.calls(), Calls{"restore"});
}

TEST_F(ChatReplySenderTest, ItemAboveTheViewIsClickedAboveIt)
{
    m_bridge.setPageSource(m_chatView, pageWith({itemLine("777", "-40")}));
    EXPECT_EQ(m_sender.typeReply({"777", "n", "m", 0}, "r"), SendOutcome::Sent);
    const Calls calls = m_bridge.calls();
    ASSERT_GE(calls.size(), 5u);
    EXPECT_EQ(calls[4].substr(calls[4].rfind(' ')), " -10");
}

TEST_F(ChatReplySenderTest, TopZeroClicksAndTypesNothing)
{
    m_bridge.setPageSource(m_chatView, pageWith({itemLine("777", "0.5")}));
    EXPECT_EQ(m_sender.typeReply({"777", "n", "m", 0}, "r"), SendOutcome::ItemNotFound);
    EXPECT_EQ(m_bridge.calls(), (Calls{view("eval") + " " + replyBoxTextScript(),
                                       view("script") + " " + positionScript("777"), view("source")}));
    EXPECT_TRUE(m_clock.sleeps().empty());
}

TEST_F(ChatReplySenderTest, ViewThatTakesNoInputGetsNoTypingAndNoEnter)
{
    m_bridge.setPageSource(m_chatView, pageWith({itemLine("777", "100")}));
    m_bridge.setTakesInput(m_chatView, false);
    m_ui.setMinimized(true);
    EXPECT_EQ(m_sender.typeReply({"777", "n", "m", 0}, "r"), SendOutcome::NoInput);
    const Calls calls = m_bridge.calls();
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[6], view("script") + " " + replyBoxScript());
    EXPECT_EQ(m_ui.calls(), Calls{});
}

TEST_F(ChatReplySenderTest, APageThatCannotSayWhichDocumentItIsGetsNothing)
{
    // No view (or no answer): the document number is 0, and no reply goes where it could not
    // be followed.
    m_state.chatBrowser.store(999);
    EXPECT_EQ(m_sender.typeReply({"777", "n", "m", 0}, "r"), SendOutcome::NoInput);
    EXPECT_EQ(m_bridge.calls(), Calls{});
}

TEST_F(ChatReplySenderTest, AStopEndsTheSequenceAtAPause)
{
    m_bridge.setPageSource(m_chatView, pageWith({itemLine("777", "100")}));
    std::stop_source stop;
    m_clock.setHook([&](std::chrono::milliseconds) { stop.request_stop(); });
    EXPECT_EQ(m_sender.typeReply({"777", "n", "m", 0}, "r", stop.get_token()), SendOutcome::Stopped);
    EXPECT_EQ(m_bridge.calls().size(), 5u);  // reply box, script, source, hit test, click
}

// The merchant presses a key at some moment of the sequence: the keyboard watch counts it at
// once and reports the keyboard idle again a second later, so only the count tells.
TEST_F(ChatReplySenderTest, AKeyPressedDuringTheSequenceEndsItWithoutSending)
{
    enum class Moment { FirstPause, SecondPause, WhileTyping, FirstPauseStillTyping };
    const struct {
        Moment moment;
        bool typed;  // the reply went into the box before the key was seen
    } cases[] = {
        {Moment::FirstPause, false},
        {Moment::SecondPause, false},
        {Moment::WhileTyping, true},
        {Moment::FirstPauseStillTyping, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.moment));
        m_state.keyboardIdle = true;
        m_bridge.clearCalls();
        m_bridge.setPageSource(m_chatView, pageWith({itemLine("777", "100")}));
        const auto pressKey = [&](bool idleAgain) {
            m_state.keyPresses.fetch_add(1);
            m_state.keyboardIdle = idleAgain;
        };
        int pauses = 0;
        m_clock.setHook([&](std::chrono::milliseconds) {
            ++pauses;
            if ((pauses == 1 && c.moment == Moment::FirstPause) || (pauses == 2 && c.moment == Moment::SecondPause))
                pressKey(true);
            if (pauses == 1 && c.moment == Moment::FirstPauseStillTyping)
                pressKey(false);
        });
        m_ui.setOnRestore([&] {
            if (c.moment == Moment::WhileTyping)
                pressKey(true);
        });

        EXPECT_EQ(m_sender.typeReply({"777", "n", "m", 0}, "r"), SendOutcome::MerchantTyping);
        const Calls calls = m_bridge.calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), view("type") + " r"), c.typed ? 1 : 0);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), view("enter")), 0);
        m_ui.setOnRestore({});
    }
}

TEST_F(ChatReplySenderTest, TheReplyBoxIsLeftAloneWhenItHoldsADraft)
{
    const std::string read = view("eval") + " " + replyBoxTextScript();
    const struct {
        const char* name;
        std::optional<std::string> before;  // the box before the click (nothing: no answer)
        std::optional<std::string> after;   // and after it, in the conversation clicked
        SendOutcome outcome;
        Calls calls;  // up to the click, or "..." for the whole sequence
    } cases[] = {
        {"a draft: no other conversation is clicked", gbk("我还没写完"), "", SendOutcome::DraftInReplyBox, {read}},
        {"white space only", " \n", " \n", SendOutcome::Sent, {"..."}},
        {"the box does not answer", std::nullopt, "", SendOutcome::NoInput, {read}},
        {"a draft in the conversation clicked", "", "draft", SendOutcome::DraftInReplyBox, {"..."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_bridge.clearCalls();
        m_bridge.setPageSource(m_chatView, pageWith({itemLine("777", "100")}));
        m_bridge.setScriptResult(m_chatView, replyBoxTextScript(), c.before);
        m_clock.setHook([&](std::chrono::milliseconds) { m_bridge.setScriptResult(m_chatView, replyBoxTextScript(), c.after); });

        EXPECT_EQ(m_sender.typeReply({"777", "n", "m", 0}, "r"), c.outcome);
        const Calls calls = m_bridge.calls();
        if (c.calls != Calls{"..."}) {
            EXPECT_EQ(calls, c.calls);
        }
        const bool sent = c.outcome == SendOutcome::Sent;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), view("type") + " r"), sent ? 1 : 0);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), view("enter")), sent ? 1 : 0);
    }
}

// The chat view loads again (a reload, by the merchant or the auto-refresh) at some moment of the
// sequence: nothing is done in the new page, and what went into the old one is not counted as
// sent. After Enter the page may have sent it on its way out: that is left to the next read.
TEST_F(ChatReplySenderTest, AReloadDuringTheSequenceDropsTheRestOfIt)
{
    enum class Moment { AfterClick, AfterSelection, AfterTyping, AfterEnter };
    const struct {
        Moment moment;
        int focused;
        int typed;
        int entered;
        bool boxCleared;  // the typed text is taken out of the box again
        SendOutcome outcome;
    } cases[] = {
        {Moment::AfterClick, 0, 0, 0, false, SendOutcome::Reloaded},
        {Moment::AfterSelection, 1, 0, 0, false, SendOutcome::Reloaded},
        {Moment::AfterTyping, 1, 1, 0, true, SendOutcome::Reloaded},
        {Moment::AfterEnter, 1, 1, 1, true, SendOutcome::Unconfirmed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.moment));
        m_bridge.clearCalls();
        m_bridge.setPageSource(m_chatView, pageWith({itemLine("777", "100")}));
        int pauses = 0;
        m_clock.setHook([&](std::chrono::milliseconds) {
            ++pauses;
            if ((pauses == 1 && c.moment == Moment::AfterClick) || (pauses == 2 && c.moment == Moment::AfterSelection))
                m_bridge.changeLoadGeneration(m_chatView);
        });
        m_bridge.setCallHook([&](const std::string& call) {
            if ((call == view("type") + " r" && c.moment == Moment::AfterTyping)
                || (call == view("enter") && c.moment == Moment::AfterEnter))
                m_bridge.changeLoadGeneration(m_chatView);
        });

        EXPECT_EQ(m_sender.typeReply({"777", "n", "m", 0}, "r"), c.outcome);
        const Calls calls = m_bridge.calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), view("focus")), c.focused);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), view("type") + " r"), c.typed);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), view("enter")), c.entered);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), view("script") + " " + replyBoxClearScript("r")),
                  c.boxCleared ? 1 : 0);
        m_bridge.setCallHook({});
    }
}

TEST_F(ChatReplySenderTest, OnlyAReplyTheBoxGaveUpIsSentAndOneItKeptIsNoDraft)
{
    // The page leaves the text in the box after Enter: read every 100 ms for two seconds, then
    // not sent, and the text taken out again.
    m_bridge.setPageSource(m_chatView, pageWith({itemLine("777", "100")}));
    m_bridge.setCallHook([&](const std::string& call) {
        if (call == view("type") + " " + gbk("您好"))
            m_bridge.setScriptResult(m_chatView, replyBoxTextScript(), gbk("您好"));
    });
    EXPECT_EQ(m_sender.typeReply({"777", "n", "m", 0}, gbk("您好")), SendOutcome::NotTaken);
    const std::vector<std::chrono::milliseconds> sleeps = m_clock.sleeps();
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 100ms), 20);
    Calls calls = m_bridge.calls();
    EXPECT_EQ(calls.back(), view("script") + " " + replyBoxClearScript(gbk("您好")));

    // Left in the box all the same, the text is the program's, not the merchant's: the next
    // sequence takes it out and goes on. The page empties the box when it sends.
    m_bridge.clearCalls();
    m_bridge.setCallHook([&](const std::string& call) {
        if (call == view("eval") + " " + replyBoxClearScript(gbk("您好")) || call == view("enter"))
            m_bridge.setScriptResult(m_chatView, replyBoxTextScript(), "");
    });
    m_bridge.setScriptResult(m_chatView, replyBoxTextScript(), gbk("您好\n"));
    m_bridge.setScriptResult(m_chatView, replyBoxClearScript(gbk("您好")), "true");
    EXPECT_EQ(m_sender.typeReply({"777", "n", "m", 0}, gbk("谢谢")), SendOutcome::Sent);
    calls = m_bridge.calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[1], view("eval") + " " + replyBoxClearScript(gbk("您好")));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), view("enter")), 1);

    // Once taken out it is forgotten: the same text written again is the merchant's.
    m_bridge.clearCalls();
    m_bridge.setCallHook({});
    m_bridge.setScriptResult(m_chatView, replyBoxTextScript(), gbk("您好"));
    EXPECT_EQ(m_sender.typeReply({"777", "n", "m", 0}, "r"), SendOutcome::DraftInReplyBox);
    EXPECT_EQ(m_bridge.calls(), (Calls{view("eval") + " " + replyBoxTextScript()}));
}

// The reply goes only into the conversation of the buyer it is meant for: the list moved before
// the click, the click opened another conversation (or none), or another one opened while the
// text went in.
TEST_F(ChatReplySenderTest, NothingIsSentIntoAConversationThePageDoesNotShowAsTheBuyers)
{
    const std::string open = view("eval") + " " + openConversationScript("777");
    enum class Page { ItemMoved, OtherOpened, DoesNotAnswer, OtherOpenedWhileTyping, Confirms };
    const struct {
        Page page;
        SendOutcome outcome;
        int clicked;
        int typed;
        int askedOpen;
        bool boxCleared;  // the typed text is taken out of the box again
    } cases[] = {
        {Page::ItemMoved, SendOutcome::NotOpened, 0, 0, 0, false},
        {Page::OtherOpened, SendOutcome::NotOpened, 1, 0, 1, false},
        {Page::DoesNotAnswer, SendOutcome::NotOpened, 1, 0, 1, false},
        {Page::OtherOpenedWhileTyping, SendOutcome::NotOpened, 1, 1, 2, true},
        {Page::Confirms, SendOutcome::Sent, 1, 1, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.page));
        m_bridge.clearCalls();
        m_bridge.setPageSource(m_chatView, pageWith({itemLine("777", "100")}));
        m_bridge.setScriptResultContaining(m_chatView, kHitTest, c.page == Page::ItemMoved ? "false" : "true");
        const std::optional<std::string> opened = c.page == Page::OtherOpened     ? std::optional<std::string>("false")
                                                  : c.page == Page::DoesNotAnswer ? std::nullopt
                                                                                  : std::optional<std::string>("true");
        m_bridge.setScriptResultContaining(m_chatView, kOpenConversation, opened);
        m_bridge.setCallHook([&](const std::string& call) {
            if (call == view("type") + " r" && c.page == Page::OtherOpenedWhileTyping)
                m_bridge.setScriptResultContaining(m_chatView, kOpenConversation, "false");
        });

        EXPECT_EQ(m_sender.typeReply({"777", "n", "m", 0}, "r"), c.outcome);
        const Calls calls = m_bridge.calls();
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                [&](const std::string& call) { return call.rfind(view("click"), 0) == 0; }),
                  c.clicked);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), view("type") + " r"), c.typed);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), open), c.askedOpen);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), view("enter")), c.outcome == SendOutcome::Sent ? 1 : 0);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), view("script") + " " + replyBoxClearScript("r")),
                  c.boxCleared ? 1 : 0);
        m_bridge.setCallHook({});
    }
}

TEST(ConversationScripts, TheIdAndThePointGoInAsData)
{
    // The id goes into the same selector as in the position script; the point as two numbers.
    const std::string selector = R"js(document.querySelector('div[data-random="a\'b-0-unTimeout"]'))js";
    const std::string hit = hitTestScript("a'b", 25, -10);
    EXPECT_NE(hit.find(selector), std::string::npos) << hit;
    EXPECT_EQ(hit.substr(hit.rfind(')', hit.size() - 2)), ")(25, -10)");
    EXPECT_EQ(hit.find("CLICK"), std::string::npos);
    const std::string open = openConversationScript("a'b");
    EXPECT_NE(open.find(selector), std::string::npos) << open;
    EXPECT_EQ(open.find(chat_send::kBuyerIdPlaceholder), std::string::npos);
}

TEST(ReplyBox, TheClearScriptTakesTheTextAsData)
{
    const std::string script = replyBoxClearScript(R"(a"b\c)");
    EXPECT_NE(script.find(R"js(})("a\"b\\c"))js"), std::string::npos) << script;
    EXPECT_NE(script.find(R"js(box.value.trim() !== text.trim())js"), std::string::npos);
}
