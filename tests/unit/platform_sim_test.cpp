/*
 * Tests a local HTTP server that imitates a merchant chat back office. It serves the chat page and
 * its assets, answers account and token API calls from the signed-in merchant, exposes the page's
 * live state as JSON, and takes replies from the page. The fixture starts the simulator on a free
 * port and talks to it through an httplib client. Tests drive it both through simulator methods
 * and through the /sim/control endpoints that mirror them. They cover buyers, messages, replies,
 * errors, reloads, list order, item clicks, outages, delays, byte-exact bodies and concurrent use.
 */
#include "platform-sim/platform_simulator.h"

#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <thread>

using namespace korvane;
using Json = nlohmann::json;

namespace {

// The random-looking query does not change the page served; loads under any query count as chat
// page loads.
const std::string kChatPage = "/chat-merchant/index.html?r=0.12345678901234";

class PlatformSimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // start() without a port takes a free one, so the client can only be built once the port
        // is known.
        ASSERT_TRUE(sim.start());
        client = std::make_unique<httplib::Client>("127.0.0.1", sim.port());
    }

    Json getJson(const std::string& path)
    {
        const auto res = client->Get(path.c_str());
        EXPECT_TRUE(res && res->status == 200) << path;
        // A failed request yields a null Json; a body that is not JSON parses to a discarded value
        // instead of throwing.
        return res ? Json::parse(res->body, nullptr, false) : Json();
    }

    int post(const std::string& path, const std::string& body)
    {
        const auto res = client->Post(path.c_str(), body, "application/json");
        // -1 stands for no response at all, so callers can compare the result with statuses.
        return res ? res->status : -1;
    }

    // The selected id picks which conversation's history comes back; with none selected the
    // history is empty.
    Json pageState(const std::string& selected = {}) { return getJson("/sim/page/state?selected=" + selected); }

    void signInShop()
    {
        // The fields, by position as the tests use them, are user, shop, logo, phone, mall id and
        // token. The empty logo becomes baseUrl + "/logo.png", and the empty token becomes
        // "sim-token-" followed by the mall id, 987654321012 here.
        sim.signIn({"店主小李", "小李的杂货铺", {}, "021-12345678", 987654321012, {}});
    }

    PlatformSimulator sim;
    std::unique_ptr<httplib::Client> client;
};

} // namespace

TEST_F(PlatformSimTest, StartsOnAFreePortAndStops)
{
    EXPECT_NE(sim.port(), 0);
    EXPECT_EQ(sim.baseUrl(), "http://127.0.0.1:" + std::to_string(sim.port()));
    EXPECT_FALSE(sim.start());  // already running

    PlatformSimulator other;
    ASSERT_TRUE(other.start());
    EXPECT_NE(other.port(), sim.port());
    // An explicit port is not swapped for a free one, so a taken port makes start fail.
    EXPECT_FALSE(PlatformSimulator().start(sim.port()));  // taken

    sim.stop();
    EXPECT_FALSE(sim.isRunning());
    // After stop nothing answers on the old port; a later start serves again, on a port the second
    // client looks up afresh.
    EXPECT_FALSE(client->Get("/home"));
    ASSERT_TRUE(sim.start());
    EXPECT_TRUE(httplib::Client("127.0.0.1", sim.port()).Get("/home"));
}

TEST_F(PlatformSimTest, ServesPagesWithTheirContentTypes)
{
    struct Case {
        std::string path;
        std::string contentType;
        std::string contains;
    };
    // Each row gives a path, its exact Content-Type and a piece its body must contain; every
    // response must also carry Cache-Control: no-store.
    const Case cases[] = {
        {kChatPage, "text/html; charset=utf-8", "<div id=\"app\">"},
        {kChatPage, "text/html; charset=utf-8", "<div class=\"fullscreen-dialog-manager\">"},
        {"/assets/chat.js", "text/javascript; charset=utf-8", "replyTextarea"},
        {"/assets/chat.css", "text/css; charset=utf-8", ".chat-item"},
        {"/home", "text/html; charset=utf-8", "href=\"/chat-merchant/index.html?from=popup\" target=\"_blank\""},
        {"/home", "text/html; charset=utf-8", "href=\"/popup-target\" target=\"_blank\""},
        {"/home", "text/html; charset=utf-8", "href=\"/download/report.csv\""},
        {"/popup-target", "text/html; charset=utf-8", "活动报名"},
        {"/logo.png", "image/png", "\x89PNG\r\n\x1a\n"},
        {"/download/report.csv", "text/csv; charset=utf-8", "日期,访客数"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto res = client->Get(c.path.c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), c.contentType);
        EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");
        EXPECT_NE(res->body.find(c.contains), std::string::npos);
    }
    const auto download = client->Get("/download/report.csv");
    EXPECT_EQ(download->get_header_value("Content-Disposition"), "attachment; filename=\"../../report.csv\"");

    // /assets/../logo.png is not resolved to /logo.png, and each of these four paths gives 404.
    for (const char* missing : {"/", "/nothing", "/assets/../logo.png", "/assets/chat.html"})
        EXPECT_EQ(client->Get(missing)->status, 404) << missing;
}

// The contract texts appear only when the script renders a signed-in workspace; a static copy of
// any of them would make a login screen look like the chat page, or like a page with an error.
TEST_F(PlatformSimTest, StaticChatPageHoldsNoContractText)
{
    signInShop();
    // Fetched while signed in, so even the signed-in state leaves the static HTML without these
    // texts.
    const std::string html = client->Get(kChatPage.c_str())->body;
    for (const char* text : {"拼多多客服平台", "今日接待", "tabs-active-line", "data-random", "chat-unreply-time",
                             "账户在别处登录", "网络出现问题", "连接服务器失败", "网络连接失败"})
        EXPECT_EQ(html.find(text), std::string::npos) << text;
}

TEST_F(PlatformSimTest, ApiResponsesReportTheSignedInMerchant)
{
    // The page asks with POST and GET; both get the same answer.
    const auto fetch = [&](PlatformApi api, bool usePost) {
        const std::string path(platformApiPath(api));
        const auto res = usePost ? client->Post(path.c_str(), "{}", "application/json") : client->Get(path.c_str());
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
        return Json::parse(res->body);
    };
    // Signed out, the info APIs report success false and the token answer has no token, whichever
    // method asks.
    for (const bool usePost : {false, true}) {
        EXPECT_EQ(fetch(PlatformApi::UserInfo, usePost)["success"], false);
        EXPECT_EQ(fetch(PlatformApi::MallInfo, usePost)["success"], false);
        EXPECT_FALSE(fetch(PlatformApi::ChatToken, usePost).contains("token"));
    }
    signInShop();
    for (const bool usePost : {false, true}) {
        const Json user = fetch(PlatformApi::UserInfo, usePost);
        EXPECT_EQ(user["success"], true);
        EXPECT_EQ(user["result"]["username"], "店主小李");
        const Json mall = fetch(PlatformApi::MallInfo, usePost);
        EXPECT_EQ(mall["success"], true);
        EXPECT_EQ(mall["result"]["mall_name"], "小李的杂货铺");
        EXPECT_EQ(mall["result"]["logo"], sim.baseUrl() + "/logo.png");
        EXPECT_EQ(mall["result"]["company_phone"], "021-12345678");
        EXPECT_TRUE(mall["result"]["mall_id"].is_number_integer());
        EXPECT_EQ(mall["result"]["mall_id"], 987654321012);
        EXPECT_EQ(fetch(PlatformApi::ChatToken, usePost)["token"], "sim-token-987654321012");
    }

    // Signing in again replaces the merchant; a logo and a token given here are served exactly as
    // given.
    sim.signIn({"u2", "第二家店", "https://img.example/logo.jpg", "", 7, "tok-7"});
    EXPECT_EQ(Json::parse(client->Get("/earth/api/mallInfo/commonMallInfo")->body)["result"]["logo"],
              "https://img.example/logo.jpg");
    // The query on the token path does not change which API answers.
    EXPECT_EQ(Json::parse(client->Get("/chats/getToken?version=3&t=1")->body)["token"], "tok-7");

    // Signed out (through the control API too): both info responses report failure again.
    EXPECT_EQ(client->Post("/sim/control/sign-out", "{}", "application/json")->status, 200);
    EXPECT_FALSE(sim.isSignedIn());
    EXPECT_EQ(fetch(PlatformApi::UserInfo, true)["success"], false);
    EXPECT_EQ(fetch(PlatformApi::MallInfo, true)["success"], false);
}

TEST_F(PlatformSimTest, RawApiBodiesAreServedByteForByte)
{
    signInShop();
    using namespace std::string_literals;
    // The s suffix keeps the embedded NUL. The 7 bytes NUL, 0xff, space and "tail" end the string,
    // and the ASSERT checks this so the body really carries bytes after a NUL.
    const std::string raw = "{\"success\":true,\"result\":{\"username\":\"店主\"}}\0\xff tail"s;
    ASSERT_EQ(raw.find('\0'), raw.size() - 7);
    for (const PlatformApi api : {PlatformApi::UserInfo, PlatformApi::MallInfo, PlatformApi::ChatToken}) {
        const std::string path(platformApiPath(api));
        SCOPED_TRACE(path);
        // An override is served for each of the three APIs with the JSON Content-Type kept;
        // clearing it brings back the generated answer.
        sim.setApiBody(api, raw);
        auto res = client->Get(path.c_str());
        EXPECT_EQ(res->body, raw);
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
        sim.clearApiBody(api);
        EXPECT_NE(client->Get(path.c_str())->body, raw);

        // The same through the control API.
        const std::string control = "/sim/control/api-body?path=" + httplib::detail::encode_query_param(path);
        EXPECT_EQ(client->Put(control.c_str(), raw, "application/octet-stream")->status, 200);
        EXPECT_EQ(client->Post(path.c_str(), "{}", "application/json")->body, raw);
        EXPECT_EQ(client->Delete(control.c_str())->status, 200);
        // Deleting the override leaves the API answering with valid JSON again.
        EXPECT_TRUE(Json::accept(client->Get(path.c_str())->body));
    }
}

TEST_F(PlatformSimTest, ApiAnswersToWhatThePlatformDoesNotAnswerWithItsData)
{
    signInShop();
    for (const PlatformApi api : {PlatformApi::UserInfo, PlatformApi::MallInfo}) {
        const std::string path(platformApiPath(api));
        SCOPED_TRACE(path);
        // HEAD: the headers alone.
        const auto head = client->Head(path.c_str());
        ASSERT_TRUE(head);
        EXPECT_EQ(head->status, 200);
        EXPECT_EQ(head->body, "");
        // A body that is no JSON object is refused, with an answer that says so.
        const auto refused = client->Post(path.c_str(), "not json", "application/json");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400);
        EXPECT_EQ(Json::parse(refused->body)["success"], false);
        // "[1]" is valid JSON but not an object, so it is refused too; an empty body counts as no
        // body and is answered.
        EXPECT_EQ(client->Post(path.c_str(), "[1]", "application/json")->status, 400);
        EXPECT_EQ(client->Post(path.c_str(), "", "application/json")->status, 200);
    }
}

TEST_F(PlatformSimTest, ApiAnswersWaitTheirDelayAndAreTimed)
{
    signInShop();
    // Each answer's time is recorded per API, and the list starts empty.
    EXPECT_TRUE(sim.apiAnswers(PlatformApi::UserInfo).empty());
    ASSERT_TRUE(client->Get("/janus/api/new/userinfo"));
    ASSERT_EQ(sim.apiAnswers(PlatformApi::UserInfo).size(), 1u);

    // Held back until the delay is lifted (through the control API); other answers go at once.
    sim.setApiDelay(PlatformApi::UserInfo, std::chrono::minutes(10));
    std::atomic<bool> answered = false;
    std::jthread held([&] {
        httplib::Client other("127.0.0.1", sim.port());
        const auto res = other.Post("/janus/api/new/userinfo", "{}", "application/json");
        answered = res && res->status == 200 && Json::parse(res->body)["success"] == true;
    });
    ASSERT_TRUE(client->Get("/earth/api/mallInfo/commonMallInfo"));
    EXPECT_FALSE(answered.load());
    // The held request has not been answered, so no time has been recorded for it yet.
    EXPECT_EQ(sim.apiAnswers(PlatformApi::UserInfo).size(), 1u);
    // Taken before lifting, so the held answer's time must be at or after it.
    const auto lifted = std::chrono::system_clock::now();
    EXPECT_EQ(post("/sim/control/api-delay?path=/janus/api/new/userinfo", R"({"ms":0})"), 200);
    held.join();
    EXPECT_TRUE(answered.load());
    const auto answers = sim.apiAnswers(PlatformApi::UserInfo);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_GE(answers[1], lifted);
    // Over HTTP the same times come as integers.
    const Json times = getJson("/sim/control/api-answers?path=/janus/api/new/userinfo")["times"];
    ASSERT_EQ(times.size(), 2u);
    EXPECT_TRUE(times[1].is_number_integer());
    // A negative delay is refused with 400, and an unknown API path with 404.
    EXPECT_EQ(post("/sim/control/api-delay?path=/janus/api/new/userinfo", R"({"ms":-1})"), 400);
    EXPECT_EQ(post("/sim/control/api-delay?path=/other", R"({"ms":1})"), 404);
}

TEST_F(PlatformSimTest, TrackingReportsAreCounted)
{
    EXPECT_EQ(sim.trackingReports(), 0);
    EXPECT_EQ(post("/sim/page/track", R"({"event":"reply","buyerId":"1"})"), 200);
    EXPECT_EQ(post("/sim/page/track", R"({"event":"reply","buyerId":"2"})"), 200);
    // Each POST to the track address adds one report.
    EXPECT_EQ(sim.trackingReports(), 2);
}

TEST_F(PlatformSimTest, ExtraPagesAreServedWhereNothingElseIs)
{
    // Extra pages answer only where the simulator has nothing of its own. The query is ignored for
    // matching, and the response allows any origin.
    sim.servePage("/hostile/page.html", {"text/html; charset=utf-8", "<p>hostile</p>"});
    auto res = client->Get("/hostile/page.html?x=1");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "<p>hostile</p>");
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "*");
    // Only the exact path is served, not its neighbours.
    EXPECT_EQ(client->Get("/hostile/other.html")->status, 404);
    // The simulator's own addresses stay its own.
    sim.servePage("/home", {"text/plain", "not the back office"});
    // servePage on an address the simulator already answers leaves that answer unchanged.
    EXPECT_NE(client->Get("/home")->body, "not the back office");
    sim.removePage("/hostile/page.html");
    EXPECT_EQ(client->Get("/hostile/page.html")->status, 404);

    // The same through the control API.
    EXPECT_EQ(client->Put("/sim/control/page?path=%2Fx%2Fanswer", "{\"a\":1}", "application/json")->status, 200);
    res = client->Get("/x/answer");
    EXPECT_EQ(res->body, "{\"a\":1}");
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    // A path the simulator owns, or one not starting with /, is refused with 400.
    EXPECT_EQ(client->Put("/sim/control/page?path=%2Fsim%2Fpage%2Fstate", "x", "text/plain")->status, 400);
    EXPECT_EQ(client->Put("/sim/control/page?path=relative", "x", "text/plain")->status, 400);
    EXPECT_EQ(client->Delete("/sim/control/page?path=%2Fx%2Fanswer")->status, 200);
    EXPECT_EQ(client->Get("/x/answer")->status, 404);
}

TEST_F(PlatformSimTest, PageStateListsConversationsThatHaveWritten)
{
    EXPECT_EQ(pageState()["signedIn"], false);
    signInShop();
    ASSERT_TRUE(sim.addBuyer("b1", "小王"));
    ASSERT_TRUE(sim.addBuyer("b2", "tb_<8812>&"));
    ASSERT_TRUE(sim.addBuyer("b3", "没说话的人"));
    // An empty buyer id is refused, and a buyer that was never added cannot write.
    EXPECT_FALSE(sim.addBuyer("", "nobody"));
    EXPECT_FALSE(sim.buyerWrites("b9", "who?"));
    ASSERT_TRUE(sim.buyerWrites("b2", "第一条"));
    // The third argument sets the seconds left for that message; without it a message starts at
    // 180, as b2's shows below.
    ASSERT_TRUE(sim.buyerWrites("b1", "在吗\n有货吗", 90));
    ASSERT_TRUE(sim.buyerWrites("b2", "第二条"));
    // Adding an existing id keeps the conversation and its messages and changes only the nickname.
    ASSERT_TRUE(sim.addBuyer("b1", "老王"));  // renamed

    Json state = pageState("b2");
    EXPECT_EQ(state["user"], "店主小李");
    EXPECT_EQ(state["shop"], "小李的杂货铺");
    // The count comes from the buyers who have written, not from the messages. b1 and b2 give 2,
    // though three messages were sent, and b3 never wrote.
    EXPECT_EQ(state["todayCount"], 2);
    EXPECT_EQ(state["todayTabActive"], true);
    EXPECT_EQ(state["error"], "");
    const Json& conversations = state["conversations"];
    ASSERT_EQ(conversations.size(), 2u);  // in the order they first wrote; b3 never wrote
    EXPECT_EQ(conversations[0]["id"], "b2");
    EXPECT_EQ(conversations[0]["nickname"], "tb_<8812>&");
    EXPECT_EQ(conversations[0]["message"], "第二条");
    EXPECT_EQ(conversations[0]["waiting"], true);
    // b2's last message was written without seconds, so it counts down from 180.
    EXPECT_EQ(conversations[0]["secondsLeft"], 180);
    EXPECT_EQ(conversations[1]["nickname"], "老王");
    EXPECT_EQ(conversations[1]["message"], "在吗\n有货吗");
    EXPECT_EQ(conversations[1]["secondsLeft"], 90);
    ASSERT_EQ(state["history"].size(), 2u);  // of the selected conversation
    EXPECT_EQ(state["history"][1]["text"], "第二条");

    // A set count overrides the derived one until nullopt hands it back.
    sim.setTodayCount(150);
    sim.setTodayTabActiveAtStart(false);
    state = pageState();
    EXPECT_EQ(state["todayCount"], 150);
    EXPECT_EQ(state["todayTabActive"], false);
    EXPECT_TRUE(state["history"].empty());
    sim.setTodayCount(std::nullopt);
    EXPECT_EQ(pageState()["todayCount"], 2);
}

TEST_F(PlatformSimTest, SecondsLeftCountDown)
{
    auto now = std::chrono::steady_clock::now();
    // The test clock replaces the real one, so the countdown below moves only when now is
    // advanced.
    sim.setClockForTesting([&now] { return now; });
    signInShop();
    sim.addBuyer("b1", "小王");
    sim.buyerWrites("b1", "在吗");
    // The advances add up from step to step. Seconds left are the remaining time rounded up, never
    // below 0. At 59.5 s elapsed, 120.5 s remain and show as 121; at 179.999 s it is 1; at 180 s
    // and after it is 0.
    const std::pair<std::chrono::milliseconds, int> steps[] = {
        {std::chrono::milliseconds(0), 180},     {std::chrono::milliseconds(999), 180},
        {std::chrono::milliseconds(1), 179},     {std::chrono::milliseconds(58'500), 121},
        {std::chrono::milliseconds(500), 120},   {std::chrono::milliseconds(119'999), 1},
        {std::chrono::milliseconds(1), 0},       {std::chrono::milliseconds(60'000), 0},
    };
    for (const auto& [advance, expected] : steps) {
        now += advance;
        EXPECT_EQ(pageState()["conversations"][0]["secondsLeft"], expected);
    }
    // A new message restarts the countdown from its own value, and a negative value shows as 0.
    sim.buyerWrites("b1", "人呢", -5);
    EXPECT_EQ(pageState()["conversations"][0]["secondsLeft"], 0);
}

TEST_F(PlatformSimTest, ReplyIsRecordedAndEndsTheWaitingUntilTheBuyerWritesAgain)
{
    signInShop();
    sim.addBuyer("b1", "小王");
    sim.addBuyer("b2", "小张");
    sim.buyerWrites("b1", "在吗");
    sim.buyerWrites("b2", "发货了吗");
    // rev is read before the reply so that the reply's answer can be shown to raise it.
    const std::uint64_t revBefore = pageState()["rev"];

    const auto before = std::chrono::system_clock::now();
    const auto res = client->Post("/sim/page/reply", Json{{"buyerId", "b1"}, {"text", "您好，在的 ok😀"}}.dump(),
                                  "application/json");
    const auto after = std::chrono::system_clock::now();
    ASSERT_EQ(res->status, 200);
    EXPECT_GT(Json::parse(res->body)["rev"].get<std::uint64_t>(), revBefore);

    const auto replies = sim.replies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].buyerId, "b1");
    EXPECT_EQ(replies[0].text, "您好，在的 ok😀");
    // The reply's time lies between the system clock readings taken around the request.
    EXPECT_GE(replies[0].time, before);
    EXPECT_LE(replies[0].time, after);

    Json state = pageState("b1");
    EXPECT_EQ(state["conversations"][0]["waiting"], false);  // still listed, with the reply as its last message
    EXPECT_EQ(state["conversations"][0]["message"], "您好，在的 ok😀");
    EXPECT_EQ(state["conversations"][1]["waiting"], true);
    EXPECT_EQ(state["history"].back()["fromBuyer"], false);
    // A reply does not change the count; b1 still counts as having written.
    EXPECT_EQ(state["todayCount"], 2);

    // A new buyer message sets waiting again.
    sim.buyerWrites("b1", "好的");
    EXPECT_EQ(pageState()["conversations"][0]["waiting"], true);

    // A reply without text and a body that is not JSON are both refused, and the recorded replies
    // stay at one.
    EXPECT_EQ(post("/sim/page/reply", R"({"buyerId":"b1"})"), 400);
    EXPECT_EQ(post("/sim/page/reply", "not json"), 400);
    EXPECT_EQ(sim.replies().size(), 1u);
}

TEST_F(PlatformSimTest, ErrorStaysUntilTheChatPageIsLoadedAfterShowingIt)
{
    signInShop();
    sim.showError("网络连接失败");
    ASSERT_EQ(client->Get(kChatPage.c_str())->status, 200);  // loaded before any page showed it
    EXPECT_EQ(pageState()["error"], "网络连接失败");
    // Reading the state again does not clear the error. Only the next chat page load after a state
    // has shown it does, and that load makes two.
    EXPECT_EQ(pageState()["error"], "网络连接失败");
    ASSERT_EQ(client->Get(kChatPage.c_str())->status, 200);
    EXPECT_EQ(pageState()["error"], "");
    EXPECT_EQ(sim.chatPageLoads(), 2);

    sim.showError("账户在别处登录");
    EXPECT_EQ(pageState()["error"], "账户在别处登录");
    // An empty text clears the error straight away.
    sim.showError("");
    EXPECT_EQ(pageState()["error"], "");
}

TEST_F(PlatformSimTest, AReloadIsHandedToOnePageStateOnce)
{
    signInShop();
    // Without a planned reload the key is absent.
    EXPECT_FALSE(pageState().contains("reloadAt"));
    const struct {
        PageReload moment;
        const char* name;
    } cases[] = {{PageReload::AfterClick, "click"}, {PageReload::WhileTyping, "typing"},
                 {PageReload::AtEnter, "enter"}, {PageReload::AfterSending, "sent"},
                 {PageReload::WhileSending, "sending"}};
    // Each moment goes to exactly one page state under its name, and the name converts back to the
    // same moment.
    for (const auto& c : cases) {
        sim.reloadPageOnce(c.moment);
        EXPECT_EQ(pageState()["reloadAt"], c.name);
        EXPECT_FALSE(pageState().contains("reloadAt")) << c.name;
        EXPECT_EQ(pageReloadFromName(c.name), c.moment);
    }
    EXPECT_EQ(post("/sim/control/reload-page", R"({"at":"enter"})"), 200);
    EXPECT_EQ(pageState()["reloadAt"], "enter");
    // An unknown name, a number, or a missing at is refused.
    for (const char* body : {R"({"at":"later"})", R"({"at":1})", "{}"})
        EXPECT_EQ(post("/sim/control/reload-page", body), 400) << body;
}

TEST_F(PlatformSimTest, LatestMessageFirstPutsEachNewMessageAndReplyOnTop)
{
    signInShop();
    for (const char* id : {"a", "b", "c"}) {
        sim.addBuyer(id, id);
        sim.buyerWrites(id, "在吗");
    }
    const auto order = [&] {
        std::string ids;
        const Json state = pageState();
        for (const Json& conversation : state["conversations"])
            ids += conversation["id"].get<std::string>();
        return ids;
    };
    EXPECT_EQ(order(), "abc");  // by first message
    sim.setListOrder(ListOrder::LatestMessageFirst);
    // Latest-first ranks by each conversation's last activity. c wrote last; a writing again puts
    // it on top; a reply to c counts as activity too, giving cab.
    EXPECT_EQ(order(), "cba");
    sim.buyerWrites("a", "还在吗");
    EXPECT_EQ(order(), "acb");
    EXPECT_EQ(post("/sim/page/reply", R"({"buyerId":"c","text":"在的"})"), 200);
    EXPECT_EQ(order(), "cab");

    EXPECT_EQ(post("/sim/control/list-order", R"({"order":"first-message"})"), 200);
    EXPECT_EQ(order(), "abc");
    // Switching back and forth keeps the activity times, so latest-first shows cab again.
    EXPECT_EQ(post("/sim/control/list-order", R"({"order":"latest-first"})"), 200);
    EXPECT_EQ(order(), "cab");
    for (const char* body : {R"({"order":"newest"})", R"({"order":1})", "{}"})
        EXPECT_EQ(post("/sim/control/list-order", body), 400) << body;
    EXPECT_EQ(listOrderFromName("latest-first"), ListOrder::LatestMessageFirst);
    EXPECT_EQ(listOrderName(ListOrder::FirstMessage), "first-message");
}

TEST_F(PlatformSimTest, ItemClicksAndANewcomerAreHandedToThePage)
{
    signInShop();
    sim.addBuyer("a", "小王");
    sim.buyerWrites("a", "在吗");
    // A conversation's click mode starts as opens and is handed to the page by name.
    EXPECT_EQ(pageState()["conversations"][0]["click"], "opens");
    EXPECT_TRUE(sim.setItemClick("a", ItemClick::Covered));
    EXPECT_EQ(pageState()["conversations"][0]["click"], "covered");
    EXPECT_FALSE(sim.setItemClick("x", ItemClick::Ignored));
    EXPECT_EQ(post("/sim/control/item-click", R"({"buyerId":"a","click":"ignored"})"), 200);
    EXPECT_EQ(pageState()["conversations"][0]["click"], "ignored");
    // An unknown buyer gives 404, and an unknown click name gives 400.
    EXPECT_EQ(post("/sim/control/item-click", R"({"buyerId":"x","click":"opens"})"), 404);
    EXPECT_EQ(post("/sim/control/item-click", R"({"buyerId":"a","click":"sometimes"})"), 400);
    EXPECT_EQ(itemClickFromName("covered"), ItemClick::Covered);

    // The newcomer goes to one page state; the page that puts it on top has the platform record it.
    EXPECT_FALSE(pageState().contains("newcomerWhenMeasured"));
    sim.newcomerWhenMeasured("n", "新来的", "有人吗");
    const Json newcomer = pageState()["newcomerWhenMeasured"];
    EXPECT_EQ(newcomer, (Json{{"id", "n"}, {"nickname", "新来的"}, {"text", "有人吗"}}));
    EXPECT_FALSE(pageState().contains("newcomerWhenMeasured"));
    // Posting the newcomer back adds it after the existing conversation, marked waiting, and
    // records its text as a buyer message.
    EXPECT_EQ(post("/sim/page/newcomer", newcomer.dump()), 200);
    const Json conversations = pageState()["conversations"];
    ASSERT_EQ(conversations.size(), 2u);
    EXPECT_EQ(conversations[1]["nickname"], "新来的");
    EXPECT_EQ(conversations[1]["waiting"], true);
    EXPECT_EQ(sim.buyerMessages().back().text, "有人吗");
    EXPECT_EQ(post("/sim/control/newcomer-on-measure", R"({"id":"m","text":"在"})"), 200);
    EXPECT_EQ(pageState()["newcomerWhenMeasured"]["id"], "m");
    // An empty id is refused, as is a newcomer post that carries only a nickname.
    EXPECT_EQ(post("/sim/control/newcomer-on-measure", R"({"id":"","text":"在"})"), 400);
    EXPECT_EQ(post("/sim/page/newcomer", R"({"nickname":"x"})"), 400);
}

TEST_F(PlatformSimTest, CountsChatPageLoads)
{
    for (const char* path : {"/chat-merchant/index.html", "/chat-merchant/index.html?r=0.5",
                             "/chat-merchant/index.html?from=popup", "/home", "/assets/chat.js"})
        ASSERT_EQ(client->Get(path)->status, 200) << path;
    // Only the three chat page paths count, whatever their query; /home and the assets do not.
    EXPECT_EQ(sim.chatPageLoads(), 3);
    EXPECT_EQ(getJson("/sim/control/page-loads")["count"], 3);
}

TEST_F(PlatformSimTest, OfflineRefusesEveryConnectionUntilItIsBackOnTheSamePort)
{
    signInShop();
    sim.addBuyer("b1", "小王");
    sim.buyerWrites("b1", "在吗");
    const std::uint16_t port = sim.port();
    // Going offline stops the server but keeps its port and its state.
    ASSERT_TRUE(sim.setOffline(true));
    EXPECT_TRUE(sim.isOffline());
    EXPECT_FALSE(sim.isRunning());
    EXPECT_EQ(sim.port(), port);
    for (const std::string& path : {kChatPage, std::string("/sim/page/state"), std::string("/sim/control/replies")})
        EXPECT_FALSE(httplib::Client("127.0.0.1", port).Get(path.c_str())) << path;
    EXPECT_FALSE(sim.start());  // still this simulator's port

    ASSERT_TRUE(sim.setOffline(false));
    EXPECT_FALSE(sim.isOffline());
    EXPECT_EQ(sim.port(), port);
    const Json state = pageState();
    EXPECT_EQ(state["conversations"][0]["message"], "在吗");  // nothing forgotten
    // Coming back when already online succeeds again, while going offline needs a started
    // simulator.
    EXPECT_TRUE(sim.setOffline(false));

    sim.stop();
    EXPECT_FALSE(sim.setOffline(true));  // not started
}

TEST_F(PlatformSimTest, ControlApiTakesTheNetworkDownForAWhile)
{
    // 0 and 3601 seconds are refused, as is a number sent as a string.
    EXPECT_EQ(post("/sim/control/offline", R"({"seconds":0})"), 400);
    EXPECT_EQ(post("/sim/control/offline", R"({"seconds":3601})"), 400);
    EXPECT_EQ(post("/sim/control/offline", R"({"seconds":"1"})"), 400);
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(post("/sim/control/offline", R"({"seconds":1})"), 200);
    // Built before the outage, so the same client is shown to fail during it and to connect again
    // after it.
    httplib::Client fresh("127.0.0.1", sim.port());
    EXPECT_TRUE(korvane::testing::waitUntil([&] { return sim.isOffline(); }));
    EXPECT_FALSE(fresh.Get("/home"));
    EXPECT_TRUE(korvane::testing::waitUntil([&] { return !sim.isOffline(); }));
    // The outage lasted at least the second asked for.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
    EXPECT_TRUE(fresh.Get("/home"));

    // Stopping ends an outage in progress at once.
    sim.goOfflineFor(std::chrono::minutes(10));
    ASSERT_TRUE(korvane::testing::waitUntil([&] { return sim.isOffline(); }));
    sim.stop();
    EXPECT_FALSE(sim.isOffline());
    EXPECT_TRUE(sim.start());
}

TEST_F(PlatformSimTest, ControlApiDrivesTheSimulator)
{
    // Sign-in over the control API takes the same fields as signIn, with mallId as a number.
    EXPECT_EQ(post("/sim/control/sign-in",
                   R"({"user":"店主","shop":"控制台小店","phone":"400-1","mallId":42,"logo":"http://x/l.png"})"),
              200);
    EXPECT_TRUE(sim.isSignedIn());
    EXPECT_EQ(Json::parse(client->Get("/earth/api/mallInfo/commonMallInfo")->body)["result"]["mall_id"], 42);
    EXPECT_EQ(post("/sim/control/buyers", R"({"id":"c1","nickname":"买家甲"})"), 200);
    EXPECT_EQ(post("/sim/control/messages", R"({"buyerId":"c1","text":"多少钱","secondsLeft":60})"), 200);
    EXPECT_EQ(post("/sim/control/today-count", R"({"count":7})"), 200);
    EXPECT_EQ(post("/sim/control/error", R"({"text":"连接服务器失败"})"), 200);
    EXPECT_EQ(post("/sim/control/today-tab", R"({"active":false})"), 200);

    Json state = pageState();
    EXPECT_EQ(state["shop"], "控制台小店");
    EXPECT_EQ(state["conversations"][0]["nickname"], "买家甲");
    EXPECT_EQ(state["conversations"][0]["secondsLeft"], 60);
    EXPECT_EQ(state["todayCount"], 7);
    EXPECT_EQ(state["error"], "连接服务器失败");
    EXPECT_EQ(state["todayTabActive"], false);
    // A null count returns to the derived count: one buyer has written, so 1.
    EXPECT_EQ(post("/sim/control/today-count", R"({"count":null})"), 200);
    EXPECT_EQ(pageState()["todayCount"], 1);

    post("/sim/page/reply", R"({"buyerId":"c1","text":"十元"})");
    const Json replies = getJson("/sim/control/replies")["replies"];
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0]["buyerId"], "c1");
    EXPECT_EQ(replies[0]["text"], "十元");
    EXPECT_TRUE(replies[0]["time"].is_number_integer());
    const Json messages = getJson("/sim/control/messages")["messages"];
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["text"], "多少钱");
    // The message was written before the reply, so its integer time is not later.
    EXPECT_LE(messages[0]["time"].get<std::int64_t>(), replies[0]["time"].get<std::int64_t>());
}

TEST_F(PlatformSimTest, ControlApiRejectsBadRequests)
{
    sim.addBuyer("c1", "甲");
    // Each body is malformed, not an object, missing a required field, or has a field of the wrong
    // type, such as mallId as a string.
    const std::pair<std::string, std::string> bad400[] = {
        {"/sim/control/sign-in", "{"},
        {"/sim/control/sign-in", "[1,2]"},
        {"/sim/control/sign-in", R"({"user":"u"})"},
        {"/sim/control/sign-in", R"({"user":"u","shop":"s","mallId":"12"})"},
        {"/sim/control/buyers", R"({"id":""})"},
        {"/sim/control/buyers", R"({"id":5})"},
        {"/sim/control/messages", R"({"buyerId":"c1"})"},
        {"/sim/control/messages", R"({"buyerId":"c1","text":"x","secondsLeft":"9"})"},
        {"/sim/control/today-count", R"({"count":"7"})"},
        {"/sim/control/today-tab", R"({"active":1})"},
        {"/sim/page/login", R"({"user":""})"},
    };
    for (const auto& [path, body] : bad400)
        EXPECT_EQ(post(path, body), 400) << path << " " << body;
    // An unknown buyer gives 404, as does an api-body call for an unknown API path or with no path
    // at all.
    EXPECT_EQ(post("/sim/control/messages", R"({"buyerId":"zz","text":"x"})"), 404);
    EXPECT_EQ(client->Put("/sim/control/api-body?path=/other", "x", "text/plain")->status, 404);
    EXPECT_EQ(client->Delete("/sim/control/api-body")->status, 404);
    // None of the refused calls signed anyone in or added a message.
    EXPECT_FALSE(sim.isSignedIn());
    EXPECT_TRUE(sim.buyerMessages().empty());
}

TEST_F(PlatformSimTest, LoginScreenSignsAMerchantIn)
{
    // The login screen signs in with a user alone.
    EXPECT_EQ(post("/sim/page/login", R"({"user":"新店主"})"), 200);
    const Json state = pageState();
    EXPECT_EQ(state["signedIn"], true);
    EXPECT_EQ(state["user"], "新店主");
}

TEST_F(PlatformSimTest, BuyerMessagesCarryTheirTimeInOrder)
{
    sim.addBuyer("b1", "小王");
    sim.addBuyer("b2", "小张");
    const auto before = std::chrono::system_clock::now();
    sim.buyerWrites("b1", "一");
    sim.buyerWrites("b2", "二");
    const auto messages = sim.buyerMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].buyerId, "b1");
    EXPECT_EQ(messages[1].text, "二");
    EXPECT_GE(messages[0].time, before);
    // Messages keep the order they were written in, and their times do not go backwards.
    EXPECT_LE(messages[0].time, messages[1].time);
}

// Control calls from several threads while the page polls: every message arrives, nothing tears.
TEST_F(PlatformSimTest, ControlCallsAreSafeWhilePagesAreServed)
{
    signInShop();
    constexpr int kWriters = 4;
    constexpr int kMessages = 50;
    // One buyer per writer thread, so each writer has its own conversation.
    for (int w = 0; w < kWriters; ++w)
        sim.addBuyer("b" + std::to_string(w), "买家" + std::to_string(w));
    std::atomic<bool> done{false};
    std::thread poller([&] {
        httplib::Client pollClient("127.0.0.1", sim.port());
        // Polls without pause; each page state must answer and be valid JSON while the writers are
        // busy.
        while (!done) {
            const auto res = pollClient.Get("/sim/page/state?selected=b0");
            ASSERT_TRUE(res);
            ASSERT_TRUE(Json::accept(res->body));
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kMessages; ++i)
                sim.buyerWrites("b" + std::to_string(w), "消息" + std::to_string(i));
        });
    }
    for (auto& writer : writers)
        writer.join();
    done = true;
    poller.join();
    // 4 writers × 50 messages: all 200 are recorded.
    EXPECT_EQ(sim.buyerMessages().size(), std::size_t{kWriters * kMessages});
    // Four buyers have written, so the derived count is 4, not 200.
    EXPECT_EQ(pageState()["todayCount"], kWriters);
}
