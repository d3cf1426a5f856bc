// The whole program in-process on a chat page as the platform really serves it, and as people
// really use it: a buyer who writes an error text, a merchant who types while a reply is on its
// way or leaves a draft in the reply box, a network that fails and comes back, a list that
// scrolls smoothly with the conversation below its fold, a page that breaks the measuring. The
// tests run in order on one program.
#include "road_harness.h"

#include "app/gui/shop_session.h"
#include "autoreply/chat_reply_sender.h"
#include "browser/browser_events.h"
#include "browser/gui/qt_browser_bridge.h"
#include "common/text.h"
#include "core/operation_log.h"
#include "platform/worker_clock.h"
#include "support/fake_chat_check_ui.h"
#include "support/test_files.h"

#include <QInputMethodEvent>
#include <QTest>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <future>

using namespace korvane;
using namespace korvane::testing;

namespace {

const QString kReply = QStringLiteral("亲，今天下午就发货哦");

class RealChatPageTest : public korvane::testing::SharedRoadTest
{
protected:
    // Keyword replies on with one rule ("发货"), random and delayed replies as given, and the
    // keyboard watch has seen a key and then a second without one.
    static void repliesOn(bool delayed = false)
    {
        static bool ruleAdded = false;
        if (!ruleAdded) {
            ASSERT_TRUE(korvane::testing::addKeywordRule(h(), "1", QStringLiteral("发货"), kReply));
            ruleAdded = true;
        }
        setSwitch("菜单_托盘_开启关键词回复", Setting::KeywordsReply, true);
        setSwitch("菜单_托盘_开启延迟回复", Setting::DelayReply, delayed);
        ASSERT_TRUE(korvane::testing::pressKeyInChatView(h()));
    }
    // The bar's menu item that toggles a switch, chosen when the switch is not as wanted.
    static void setSwitch(const char* item, Setting setting, bool on)
    {
        const SettingsStore& settings = h().app().shopSession().settings();
        if (settings.readSwitch(setting) != on)
            chooseBarMenuItem(bar(), QString::fromUtf8(item));
        ASSERT_EQ(settings.readSwitch(setting), on) << item;
    }

    static QWidget* chatInput() { return h().view(h().chatView())->focusProxy(); }
    static QVariant inChatPage(const QString& script) { return h().runScript(h().chatView(), script); }
    static QString selectedBuyer()
    {
        return inChatPage(QStringLiteral("(document.querySelector('.chat-item.active') || {dataset: {}}).dataset.buyer || ''"))
            .toString();
    }
    static QString replyBoxText()
    {
        return inChatPage(QStringLiteral("document.getElementById('replyTextarea').value")).toString();
    }
    static size_t repliesTo(const std::string& buyer)
    {
        size_t n = 0;
        for (const ChatText& reply : h().sim().replies())
            n += reply.buyerId == buyer;
        return n;
    }
    static std::string operationLog() { return ansiToUtf8(readFileBytes(h().app().operationLog().todayFile())); }
    static bool newBuyerWrites(const std::string& id, const std::string& text, int secondsLeft = 180)
    {
        return h().sim().addBuyer(id, "买家" + id) && h().sim().buyerWrites(id, text, secondsLeft);
    }
    // The lines of the log with the operation ("[自动回复]", "[自动回复未发送]") for the buyer.
    static std::vector<std::string> logLines(const std::string& log, const std::string& operation,
                                             const std::string& buyer)
    {
        std::vector<std::string> lines;
        const std::string start = "    " + operation + "    [买家" + buyer + "|";
        for (size_t at = log.find(start); at != std::string::npos; at = log.find(start, at + 1))
            lines.push_back(log.substr(at, log.find('\n', at) - at));
        return lines;
    }
    static QString itemScript(const std::string& dataRandom, const QString& then)
    {
        return QStringLiteral("(function () { let item = document.querySelector('div[data-random=\"%1\"]');"
                              " return item === null ? false : (%2, true); })()")
            .arg(QString::fromStdString(dataRandom), then);
    }
};

} // namespace

TEST_F(RealChatPageTest, ABuyersErrorTextMakesNoReloadAndTheBuyerIsAnswered)
{
    repliesOn();
    const int loads = h().sim().chatPageLoads();
    ASSERT_TRUE(newBuyerWrites("30001", "网络连接失败了，还发货吗"));
    const auto reply = waitForReply(h().sim(), "30001");
    ASSERT_TRUE(reply.has_value()) << "the buyer was not answered; page loads: " << h().sim().chatPageLoads() - loads;
    EXPECT_EQ(QString::fromStdString(reply->text), kReply);
    EXPECT_EQ(h().sim().chatPageLoads(), loads);
}

TEST_F(RealChatPageTest, AKeyPressedWhileAReplyIsOnItsWayStopsIt)
{
    repliesOn();
    ASSERT_TRUE(newBuyerWrites("30002", "请问什么时候发货"));
    // The sequence has clicked the conversation; it waits a second before it types.
    ASSERT_TRUE(waitFor([] { return selectedBuyer() == QStringLiteral("30002"); }));
    QTest::keyClick(chatInput(), Qt::Key_Shift);
    // The poll whose sequence clicked it ends without sending.
    ASSERT_TRUE(waitForPolls(h(), 0));
    EXPECT_EQ(repliesTo("30002"), 0u) << "the reply went out while the merchant typed";
    EXPECT_FALSE(replyBoxText().contains(kReply));

    // Once the keyboard has been left alone, a later poll sends it, once.
    const auto reply = waitForReply(h().sim(), "30002");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(QString::fromStdString(reply->text), kReply);
    ASSERT_TRUE(waitForPolls(h(), 1));
    EXPECT_EQ(repliesTo("30002"), 1u);
}

TEST_F(RealChatPageTest, ADraftInTheReplyBoxIsNeverOverwrittenNorSent)
{
    repliesOn();
    // The merchant writes a draft (a key, then the text as an input method commits it) and
    // leaves the keyboard for more than a second.
    const QString selected = selectedBuyer();
    ASSERT_FALSE(selected.isEmpty());
    h().app().bridge().focus(h().chatView());
    inChatPage(QStringLiteral("document.getElementById('replyTextarea').focus(); 1"));
    h().state().keyboardIdle = false;
    QTest::keyClick(chatInput(), Qt::Key_Shift);
    QInputMethodEvent draft;
    draft.setCommitString(QStringLiteral("我先看看库存"));
    QCoreApplication::sendEvent(chatInput(), &draft);
    ASSERT_TRUE(waitFor([] { return replyBoxText() == QStringLiteral("我先看看库存"); }));
    ASSERT_TRUE(waitFor([] { return h().state().keyboardIdle.load(); }));

    ASSERT_TRUE(newBuyerWrites("30003", "发货了吗"));
    ASSERT_TRUE(waitForPolls(h(), 2));
    EXPECT_EQ(repliesTo("30003"), 0u);
    EXPECT_EQ(replyBoxText(), QStringLiteral("我先看看库存"));
    EXPECT_EQ(selectedBuyer(), selected);  // no other conversation was clicked

    // The merchant sends the draft to the conversation it was written in; then the buyer who
    // waited is answered.
    const size_t draftsBefore = repliesTo(selected.toStdString());
    QTest::keyClick(chatInput(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return repliesTo(selected.toStdString()) == draftsBefore + 1; }));
    const auto reply = waitForReply(h().sim(), "30003");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(QString::fromStdString(reply->text), kReply);
}

TEST_F(RealChatPageTest, RepliesResumeByThemselvesWhenTheNetworkIsBack)
{
    repliesOn();
    const auto onErrorPage = [](const QString& url) { return url.endsWith(QStringLiteral("/data/error.html")); };
    ASSERT_TRUE(h().sim().setOffline(true));
    h().view(h().chatView())->page()->triggerAction(QWebEnginePage::ReloadAndBypassCache);
    ASSERT_TRUE(h().waitForUrl(h().chatView(), onErrorPage));
    // A poll while the network is still down tries the chat page again and lands on the error
    // page again.
    ASSERT_TRUE(waitForPolls(h(), 1));
    EXPECT_TRUE(h().waitForUrl(h().chatView(), onErrorPage));

    ASSERT_TRUE(h().sim().setOffline(false));
    ASSERT_TRUE(h().waitForChatPage()) << "the chat view stayed on the error page";
    ASSERT_TRUE(newBuyerWrites("30004", "今天能发货吗"));
    const auto reply = waitForReply(h().sim(), "30004");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(QString::fromStdString(reply->text), kReply);
}

TEST_F(RealChatPageTest, TheReplyGoesToTheConversationBelowTheFoldOfASmoothList)
{
    // The engine animates smooth scrolling, as a browser with scroll animation does: a list
    // with scroll-behavior: smooth moves only over the frames after a scroll is asked for.
    h().view(h().chatView())->settings()->setAttribute(QWebEngineSettings::ScrollAnimatorEnabled, true);
    ASSERT_TRUE(h().reloadChatPage());
    repliesOn(true);  // buyers with 120 seconds or more left wait

    // Enough conversations that the last one lies below the list's fold.
    const int height = inChatPage(QStringLiteral("document.querySelector('.conv-list').clientHeight")).toInt();
    const int listed = inChatPage(QStringLiteral("document.querySelectorAll('.chat-item').length")).toInt();
    ASSERT_GT(height, 0);
    const int fillers = std::max(1, height / 72 + 2 - listed);
    for (int i = 0; i < fillers; ++i)
        ASSERT_TRUE(newBuyerWrites(std::to_string(31001 + i), "随便看看", 170));
    inChatPage(QStringLiteral("document.querySelector('.conv-list').scrollTop = 0; 1"));
    const size_t repliesBefore = h().sim().replies().size();
    ASSERT_TRUE(newBuyerWrites("30005", "什么时候发货", 30));

    const auto reply = waitForReply(h().sim(), "30005");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(QString::fromStdString(reply->text), kReply);
    EXPECT_EQ(h().sim().replies().size(), repliesBefore + 1) << "another buyer got the reply too";
    setSwitch("菜单_托盘_开启延迟回复", Setting::DelayReply, false);
}

TEST_F(RealChatPageTest, AnItemThatCannotBeMeasuredGivesNoPosition)
{
    // A page whose scrolling fails, with a position left on the item by an earlier run.
    inChatPage(QStringLiteral("Element.prototype.korvaneSavedScroll = Element.prototype.scrollIntoView;"
                              "Element.prototype.scrollIntoView = function () { throw new Error('no'); };"
                              "document.querySelector('div[data-random=\"30001-0-unTimeout\"]')"
                              ".setAttribute('usertop', '200'); 1"));
    fakes::FakeChatCheckUi ui;
    ChatReplySender sender(h().state(), h().app().bridge(), ui, steadyWorkerClock(), systemRandom());
    auto top = std::async(std::launch::async, [&] {
        h().app().bridge().executeJavaScript(h().chatView(), positionScript("30001"));
        return sender.queryChatItemTop("30001");
    });
    ASSERT_TRUE(waitFor([&] { return top.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(top.get(), 0);
    inChatPage(QStringLiteral("Element.prototype.scrollIntoView = Element.prototype.korvaneSavedScroll; 1"));
}

TEST_F(RealChatPageTest, AReloadAtAnyMomentOfAReplyLosesNoBuyerAndTheLogTellsTheTruth)
{
    repliesOn();
    const struct {
        PageReload moment;
        std::string buyer;
    } cases[] = {
        {PageReload::AfterClick, "30011"},
        {PageReload::WhileTyping, "30012"},
        {PageReload::AtEnter, "30013"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buyer);
        const int loads = h().sim().chatPageLoads();
        h().sim().reloadPageOnce(c.moment);
        ASSERT_TRUE(newBuyerWrites(c.buyer, "什么时候发货"));
        // Dropped in the page that went, tried again in the new one.
        const auto reply = waitForReply(h().sim(), c.buyer);
        ASSERT_TRUE(reply.has_value()) << operationLog();
        EXPECT_EQ(QString::fromStdString(reply->text), kReply);
        EXPECT_GT(h().sim().chatPageLoads(), loads) << "the page did not reload";
    }
    ASSERT_TRUE(waitForPolls(h(), 1));  // a poll more: nobody is answered twice
    const std::string log = operationLog();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buyer);
        EXPECT_EQ(repliesTo(c.buyer), 1u);
        EXPECT_EQ(logLines(log, "[自动回复]", c.buyer).size(), 1u) << log;
        const std::vector<std::string> notSent = logLines(log, "[自动回复未发送]", c.buyer);
        ASSERT_EQ(notSent.size(), 1u) << log;
        EXPECT_NE(notSent[0].find("页面已刷新"), std::string::npos) << notSent[0];
    }
    EXPECT_TRUE(replyBoxText().isEmpty()) << replyBoxText().toStdString();
}

TEST_F(RealChatPageTest, AReloadJustAfterASentReplyLeavesTheKeyboardGateOpen)
{
    repliesOn();
    const int loads = h().sim().chatPageLoads();
    h().sim().reloadPageOnce(PageReload::AfterSending);  // 300 ms after the page sent
    ASSERT_TRUE(newBuyerWrites("30014", "发货了吗"));
    ASSERT_TRUE(waitForReply(h().sim(), "30014").has_value());
    ASSERT_TRUE(waitFor([&] { return h().sim().chatPageLoads() > loads; }));
    ASSERT_TRUE(h().waitForChatPage());

    ASSERT_TRUE(newBuyerWrites("30015", "发货了吗"));
    const auto reply = waitForReply(h().sim(), "30015");
    ASSERT_TRUE(reply.has_value()) << "the program's own Enter left the keyboard gate shut";
    // The line is written once the program has seen the reply box emptied.
    EXPECT_TRUE(waitFor([] { return !logLines(operationLog(), "[自动回复]", "30015").empty(); }));
    const std::string log = operationLog();
    for (const std::string buyer : {"30014", "30015"}) {
        EXPECT_EQ(logLines(log, "[自动回复]", buyer).size(), 1u) << buyer << "\n" << log;
        EXPECT_EQ(logLines(log, "[自动回复未发送]", buyer).size(), 0u) << buyer << "\n" << log;
    }
}

TEST_F(RealChatPageTest, AConversationThatCannotBeFoundHoldsUpNoBuyerAfterIt)
{
    // A conversation the list shows whose item the position script does not find (the middle
    // field of its data-random is not 0), waiting before another one.
    setSwitch("菜单_托盘_开启关键词回复", Setting::KeywordsReply, false);
    ASSERT_TRUE(newBuyerWrites("30016", "发货了吗"));
    ASSERT_TRUE(waitFor([] {
        return inChatPage(itemScript("30016-0-unTimeout", QStringLiteral("item.setAttribute('data-random', '30016-1-unTimeout')")))
            .toBool();
    }));
    ASSERT_TRUE(newBuyerWrites("30017", "发货了吗"));
    repliesOn();

    const auto reply = waitForReply(h().sim(), "30017");
    ASSERT_TRUE(reply.has_value()) << "the buyer after the conversation not found waited\n" << operationLog();
    ASSERT_TRUE(waitForPolls(h(), 1));  // a poll more: the failure is not logged again
    const std::string log = operationLog();
    const std::vector<std::string> notFound = logLines(log, "[自动回复未发送]", "30016");
    ASSERT_EQ(notFound.size(), 1u) << log;
    EXPECT_NE(notFound[0].find("未找到会话"), std::string::npos) << notFound[0];
    EXPECT_EQ(repliesTo("30016"), 0u);

    // Found again, it is answered.
    ASSERT_TRUE(inChatPage(itemScript("30016-1-unTimeout", QStringLiteral("item.setAttribute('data-random', '30016-0-unTimeout')")))
                    .toBool());
    ASSERT_TRUE(waitForReply(h().sim(), "30016").has_value());
}

TEST_F(RealChatPageTest, TheLogSaysWhatWasSent)
{
    // Every reply of these tests, and nothing for the replies held back for the merchant.
    const std::string log = operationLog();
    for (const char* buyer : {"30001", "30002", "30003", "30004", "30005"}) {
        const std::string line = std::string("    [自动回复]    [买家") + buyer + "|";
        size_t lines = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << buyer << "\n" << log;
    }
}
