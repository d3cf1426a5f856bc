#include "browser/shop_watcher.h"

#include "browser/engine_start.h"
#include "common/crypto.h"
#include "common/text.h"
#include "common/text_scrambler.h"
#include "core/account_storage.h"
#include "core/operation_log.h"
#include "core/rule_database.h"
#include "support/fake_browser_bridge.h"
#include "support/fake_shop_watcher_ui.h"
#include "support/fake_worker_clock.h"
#include "support/one_shot_server.h"
#include "support/test_files.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

using namespace korvane;
using namespace std::chrono_literals;
using Calls = std::vector<std::string>;

namespace {

const std::string kBase = "https://mms.pinduoduo.com";
const std::string kUserInfo = kBase + "/janus/api/new/userinfo";
const std::string kShopInfo = kBase + "/earth/api/mallInfo/commonMallInfo";
const std::string kToken = kBase + "/chats/getToken?version=3";

std::string shopInfo(const std::string& name, const std::string& logo = "https://img.example/logo.png",
                     const std::string& id = "445566", const char* success = "true")
{
    return std::string(R"({"success":)") + success + R"(,"result":{"mall_name":")" + name + R"(","logo":")" + logo
           + R"(","company_phone":"021-1234","mall_id":)" + id + "}}";
}

std::string userInfo(const std::string& name, const char* success = "true")
{
    return std::string(R"({"success":)") + success + R"(,"result":{"username":")" + name + R"("}})";
}

class ShopWatcherTest : public ::testing::Test
{
protected:
    ShopWatcherTest()
    {
        m_state.platformUrl.set(kBase);
        m_watcher.emplace(m_state, m_bridge, m_ui, [this](const std::string& address, std::stop_token) {
            m_fetched.push_back(address);
            return std::string("LOGO");
        });
        m_chatView = m_bridge.createBrowser(kBase + "/chat-merchant/index.html", BrowserHost::Chat);
        m_state.appendBrowser(m_chatView);
        // The browser window registers the three patterns.
        for (const std::string& pattern : watchedResponsePatterns(kBase))
            m_bridge.addResourceTarget(pattern);
    }

    void capture(const std::string& address, const std::string& body, BrowserHandle view = 0)
    {
        m_bridge.captures().store(view ? view : m_chatView, address, body);
    }

    // The window changes of a shown shop, in their order.
    static Calls shopShown(const std::string& name, const std::string& id, const std::string& account)
    {
        return {
            "barLogo LOGO",
            "barName " + name,
            "barCaption " + scrambleText(name + "|" + id, md5Hex(scrambleKeyText)),
            "barTooltip " + account,
            "showBar",
            "browserLogo",
            "browserLabel " + name + " / " + account,
            "browserCaption " + name + " - " + account,
        };
    }

    AppState m_state;
    fakes::FakeBrowserBridge m_bridge;
    fakes::FakeShopWatcherUi m_ui;
    Calls m_fetched;
    std::optional<ShopWatcher> m_watcher;
    BrowserHandle m_chatView = 0;
};

} // namespace

TEST_F(ShopWatcherTest, UserInfoReplacesTheAccountNameOnlyOnSuccess)
{
    capture(kUserInfo, userInfo("shop_a"));
    m_watcher->runPass();
    EXPECT_EQ(m_state.accountName.get(), "shop_a");

    // A failed response, even with another name, changes nothing.
    capture(kUserInfo, userInfo("shop_b", "false"));
    m_watcher->runPass();
    EXPECT_EQ(m_state.accountName.get(), "shop_a");

    // A new name is taken at once, whether or not the floating bar exists; nothing is shown.
    capture(kUserInfo, userInfo("shop_c"));
    m_watcher->runPass();
    EXPECT_EQ(m_state.accountName.get(), "shop_c");

    // A successful response without a name is no whole answer: it replaces nothing.
    capture(kUserInfo, R"({"success":true,"result":{}})");
    m_watcher->runPass();
    EXPECT_EQ(m_state.accountName.get(), "shop_c");
    EXPECT_EQ(m_ui.calls(), Calls{});
}

TEST(ShopWatcherAnswers, OnlyAWholeAnswerOfThePlatformReplacesACapture)
{
    const auto patterns = watchedResponsePatterns(kBase);
    const std::string& user = patterns[0];
    const std::string& shop = patterns[1];
    const std::string& token = patterns[2];
    const struct {
        std::string pattern;
        std::string body;
        bool whole;
    } cases[] = {
        {user, userInfo("shop_a"), true},
        {user, userInfo("小店客服") + std::string("\0tail", 5), true},
        {user, "", false},                             // a HEAD's answer
        {user, userInfo("shop_a", "false"), false},    // a failed one
        {user, R"({"success":true,"result":{}})", false},
        {user, userInfo(""), false},
        {user, "<html>502 Bad Gateway</html>", false},
        {shop, shopInfo("Shop One"), true},
        {shop, "", false},
        {shop, shopInfo("Shop One", "x", "1", "false"), false},
        {shop, shopInfo(""), false},
        {shop, R"({"success":true})", false},
        {token, R"({"success":false,"token":"tok-1"})", true},  // the token has no success test
        {token, R"({"token":""})", false},
        {token, "", false},
        {"https://h/other*", "x", true},
        {"https://h/other*", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isWholeAnswer(c.pattern, c.body), c.whole) << c.pattern << " " << c.body;
}

TEST_F(ShopWatcherTest, AnEarlierPageLoadsAccountIsNeitherTakenNorShown)
{
    m_ui.setBarLoaded(true);
    capture(kUserInfo, userInfo("shop_a"));
    capture(kShopInfo, shopInfo("Shop One"));
    m_watcher->runPass();
    ASSERT_EQ(m_state.shopName.get(), "Shop One");
    m_ui.clearCalls();

    // The chat page loads again with another shop signed in; its user info is still on its way.
    m_bridge.changeLoadGeneration(m_chatView);
    capture(kShopInfo, shopInfo("Shop Two", "https://img.example/two.png", "7"));
    m_watcher->runPass();
    EXPECT_EQ(m_ui.calls(), shopShown("Shop Two", "7", ""));
    m_ui.clearCalls();
    capture(kUserInfo, userInfo("shop_b"));
    m_watcher->runPass();
    EXPECT_EQ(m_state.accountName.get(), "shop_b");
    EXPECT_EQ(m_ui.calls(), Calls{});
}

TEST_F(ShopWatcherTest, AnotherAccountSignedInIsToldOnceAndTransientAnswersAreNot)
{
    // The floating bar set the account's folder up for shop_a.
    m_state.folderAccount.set("shop_a");
    const Calls told{"accountChanged " + accountChangedMessage("shop_a")};

    // The same account again, a signed-out answer, a success without a name, an answer that
    // is no JSON text: none of them is another account.
    for (const std::string& body : {userInfo("shop_a"), userInfo("shop_b", "false"),
                                    std::string(R"({"success":true,"result":{}})"), std::string("<html>502</html>")}) {
        capture(kUserInfo, body);
        m_watcher->runPass();
    }
    EXPECT_FALSE(m_state.accountChanged.load());
    EXPECT_EQ(m_ui.calls(), Calls{});

    capture(kUserInfo, userInfo("shop_b"));
    m_watcher->runPass();
    EXPECT_TRUE(m_state.accountChanged.load());
    EXPECT_EQ(m_state.accountName.get(), "shop_b");
    EXPECT_EQ(m_ui.calls(), told);

    // Told once; shop_a signing in again changes nothing.
    capture(kUserInfo, userInfo("shop_a"));
    m_watcher->runPass();
    m_watcher->runPass();
    EXPECT_TRUE(m_state.accountChanged.load());
    EXPECT_EQ(m_ui.calls(), told);
}

TEST_F(ShopWatcherTest, AccountChangeNoticedByTheChatPageCheckIsToldAtTheNextPass)
{
    m_state.folderAccount.set("shop_a");
    m_state.accountChanged.store(true);
    m_watcher->runPass();
    m_watcher->runPass();
    EXPECT_EQ(m_ui.calls(), Calls{"accountChanged " + accountChangedMessage("shop_a")});
}

TEST_F(ShopWatcherTest, BodiesAreUtf8UpToTheFirstZeroByte)
{
    capture(kUserInfo, userInfo("小店客服") + std::string("\0garbage", 8));
    m_watcher->runPass();
    EXPECT_EQ(m_state.accountName.get(), gbk("小店客服"));

    // A body that is no JSON text is skipped.
    capture(kUserInfo, "<html>502 Bad Gateway</html>");
    m_watcher->runPass();
    EXPECT_EQ(m_state.accountName.get(), gbk("小店客服"));
}

// Two accounts whose names differ only in characters GBK cannot hold: the folder is set up for
// the first, and the second signing in is another account, however the platform writes it.
TEST_F(ShopWatcherTest, NamesThatDifferOnlyBeyondGbkAreTwoAccounts)
{
    korvane::testing::TempDir program;
    m_state.programDir.set(program.path());
    RuleDatabase database;
    const OperationLog log(m_state);
    AccountStorage storage(m_state, database, log);

    const std::string first = "诺岚旗舰店:小美😀";
    capture(kUserInfo, userInfo(first));
    m_watcher->runPass();
    ASSERT_TRUE(storage.step());
    EXPECT_EQ(m_state.accountNameUtf8.get(), first);
    EXPECT_EQ(m_state.accountName.get(), gbk("诺岚旗舰店:小美") + "?");
    EXPECT_EQ(m_state.accountDir.get().filename(), accountFolderName(first));

    // The same account, also with the character written as a JSON escape: nothing changes.
    for (const std::string& name : {first, std::string("诺岚旗舰店:小美\\ud83d\\ude00")}) {
        capture(kUserInfo, userInfo(name));
        m_watcher->runPass();
    }
    EXPECT_FALSE(m_state.accountChanged.load());
    EXPECT_EQ(m_ui.calls(), Calls{});

    capture(kUserInfo, userInfo("诺岚旗舰店:小美\\ud83d\\ude01"));
    m_watcher->runPass();
    EXPECT_TRUE(m_state.accountChanged.load());
    EXPECT_EQ(m_state.accountNameUtf8.get(), "诺岚旗舰店:小美😁");
    EXPECT_EQ(m_ui.calls(), Calls{"accountChanged " + accountChangedMessage(first)});
    EXPECT_NE(accountFolderName("诺岚旗舰店:小美😁"), accountFolderName(first));
}

TEST_F(ShopWatcherTest, ShopBeforeTheBarExistsRaisesTheFeedbackEventEachPass)
{
    capture(kShopInfo, shopInfo("Shop One"));
    m_watcher->runPass();
    m_watcher->runPass();
    EXPECT_EQ(m_ui.calls(), (Calls{"feedback", "feedback"}));
    EXPECT_EQ(m_state.shopName.get(), "");
    EXPECT_EQ(m_state.shopLogoUrl.get(), "");
    EXPECT_EQ(m_state.shopPhone.get(), "");
    EXPECT_EQ(m_state.shopId.get(), "");
    EXPECT_TRUE(m_fetched.empty());
    EXPECT_EQ(m_bridge.browserCount(), 1);
}

TEST_F(ShopWatcherTest, OnceTheBarIsLoadedTheShopIsStoredAndBothWindowsFilledInOrder)
{
    // The platform sends the name in UTF-8; the windows take it in GBK like every other text.
    capture(kUserInfo, userInfo("小店客服"));
    capture(kShopInfo, shopInfo("Shop One"));
    m_watcher->runPass();
    m_ui.clearCalls();

    m_ui.setBarLoaded(true);
    m_watcher->runPass();
    EXPECT_EQ(m_state.shopName.get(), "Shop One");
    EXPECT_EQ(m_state.shopLogoUrl.get(), "https://img.example/logo.png");
    EXPECT_EQ(m_state.shopPhone.get(), "021-1234");
    EXPECT_EQ(m_state.shopId.get(), "445566");
    EXPECT_EQ(m_fetched, Calls{"https://img.example/logo.png"});
    Calls expected = shopShown("Shop One", "445566", gbk("小店客服"));
    expected.push_back("backOfficeTab");
    EXPECT_EQ(m_ui.calls(), expected);
    // The back office opens in a second view, from the platform's base address.
    EXPECT_EQ(m_bridge.browserCount(), 2);
    EXPECT_EQ(m_bridge.calls().back(), "create 102 https://mms.pinduoduo.com/home");

    // The same body again changes nothing.
    m_ui.clearCalls();
    m_watcher->runPass();
    EXPECT_EQ(m_ui.calls(), Calls{});
    EXPECT_EQ(m_fetched.size(), 1u);
}

TEST_F(ShopWatcherTest, CaptionUsesTheAccountKnownAtThatMoment)
{
    m_ui.setBarLoaded(true);
    capture(kShopInfo, shopInfo("Shop One"));
    m_watcher->runPass();
    const Calls calls = m_ui.calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "browserCaption Shop One - "), calls.end());

    // The user name that comes later does not refresh the captions.
    m_ui.clearCalls();
    capture(kUserInfo, userInfo("shop_a"));
    m_watcher->runPass();
    EXPECT_EQ(m_state.accountName.get(), "shop_a");
    EXPECT_EQ(m_ui.calls(), Calls{});
}

TEST_F(ShopWatcherTest, ShopInfoIsTakenOnlyForASuccessfulNewShopName)
{
    m_ui.setBarLoaded(true);
    capture(kShopInfo, shopInfo("Shop One"));
    m_watcher->runPass();
    m_ui.clearCalls();

    // A failed response with a new name: nothing.
    capture(kShopInfo, shopInfo("Shop Two", "https://img.example/two.png", "2", "false"));
    m_watcher->runPass();
    // A new logo, id or phone under the same name: ignored.
    capture(kShopInfo, shopInfo("Shop One", "https://img.example/new.png", "999"));
    m_watcher->runPass();
    EXPECT_EQ(m_ui.calls(), Calls{});
    EXPECT_EQ(m_state.shopLogoUrl.get(), "https://img.example/logo.png");
    EXPECT_EQ(m_state.shopId.get(), "445566");
}

TEST_F(ShopWatcherTest, SecondShopWithTwoViewsUpdatesTheWindowsAndCreatesNoView)
{
    m_ui.setBarLoaded(true);
    capture(kShopInfo, shopInfo("Shop One"));
    m_watcher->runPass();
    ASSERT_EQ(m_bridge.browserCount(), 2);
    m_ui.clearCalls();

    capture(kShopInfo, shopInfo("Shop Two", "https://img.example/two.png", "7"));
    m_watcher->runPass();
    EXPECT_EQ(m_state.shopName.get(), "Shop Two");
    EXPECT_EQ(m_ui.calls(), shopShown("Shop Two", "7", ""));
    EXPECT_EQ(m_bridge.browserCount(), 2);
}

TEST_F(ShopWatcherTest, TokenIsStoredWheneverItDiffersEvenOnFailure)
{
    capture(kToken, R"({"success":false,"token":"tok-1"})");
    m_watcher->runPass();
    EXPECT_EQ(m_state.chatToken.get(), "tok-1");
    capture(kToken, R"({"token":"tok-2"})");
    m_watcher->runPass();
    EXPECT_EQ(m_state.chatToken.get(), "tok-2");
}

TEST_F(ShopWatcherTest, CapturesAreReadFromTheCurrentView)
{
    const BrowserHandle backOffice = m_bridge.createBrowser(kBase + "/home", BrowserHost::BackOffice);
    m_state.appendBrowser(backOffice);
    capture(kUserInfo, userInfo("in_back_office"), backOffice);
    capture(kUserInfo, userInfo("in_chat"));

    m_watcher->runPass();
    EXPECT_EQ(m_state.accountName.get(), "in_chat");
    m_state.currentBrowser.store(backOffice);
    m_watcher->runPass();
    EXPECT_EQ(m_state.accountName.get(), "in_back_office");
}

TEST_F(ShopWatcherTest, LoopWaitsFiveSecondsBetweenPasses)
{
    fakes::FakeWorkerClock clock;
    ShopWatcher watcher(m_state, m_bridge, m_ui, nullptr, clock);
    capture(kShopInfo, shopInfo("Shop One"));
    std::stop_source stop;
    clock.setHook([&](std::chrono::milliseconds) {
        if (clock.sleeps().size() == 3)
            stop.request_stop();
    });
    watcher.runLoop(stop.get_token());
    EXPECT_EQ(clock.sleeps(), (std::vector<std::chrono::milliseconds>{5s, 5s, 5s}));
    EXPECT_EQ(m_ui.calls(), (Calls{"feedback", "feedback", "feedback"}));
}

TEST_F(ShopWatcherTest, ThreadRunsPassesAndStopsWhenTheWatcherGoes)
{
    capture(kShopInfo, shopInfo("Shop One"));
    capture(kUserInfo, userInfo("shop_a"));
    {
        ShopWatcher watcher(m_state, m_bridge, m_ui, nullptr);
        watcher.start();
        EXPECT_TRUE(korvane::testing::waitUntil([&] { return !m_ui.calls().empty(); }));
        // The UI thread reads the shared texts meanwhile.
        EXPECT_EQ(m_state.accountName.get(), "shop_a");
    }  // stops the five-second wait and joins
    EXPECT_EQ(m_ui.calls(), Calls{"feedback"});
}

TEST(ShopWatcherLogo, IsNeverFetchedFromAServiceOfTheLocalNetwork)
{
    // The program's own fetch, with the platform elsewhere: a logo address that a response
    // names on this machine is not even connected to.
    korvane::testing::OneShotServer local(korvane::testing::httpAnswer("200 OK", "LOCAL-SECRET"));
    const std::string platform = "https://203.0.113.7";
    AppState state;
    state.platformUrl.set(platform);
    fakes::FakeBrowserBridge bridge;
    fakes::FakeShopWatcherUi ui;
    ShopWatcher watcher(state, bridge, ui);
    const BrowserHandle chat = bridge.createBrowser(platform + "/chat-merchant/index.html", BrowserHost::Chat);
    state.appendBrowser(chat);
    for (const std::string& pattern : watchedResponsePatterns(platform))
        bridge.addResourceTarget(pattern);
    ui.setBarLoaded(true);
    bridge.captures().store(chat, platform + "/earth/api/mallInfo/commonMallInfo", shopInfo("Shop One", local.address()));
    watcher.runPass();
    const Calls calls = ui.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "barLogo ");
    EXPECT_FALSE(local.connected());
}
