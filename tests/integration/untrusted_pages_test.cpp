// What pages can make the program do, against the real views: hostile scripts on the platform's
// own pages, a second site (a second simulator on another port, so another origin), its frames
// inside the platform's pages and its pages in the views. None of them may pass a response off
// as the platform's, have its page read as the chat page, report the keyboard, open itself in
// the program's views, or replace a downloaded file.
#include "app_harness.h"

#include "browser/engine_start.h"
#include "browser/gui/browser_window.h"
#include "browser/gui/qt_browser_bridge.h"
#include "browser/resource_monitor.h"
#include "common/text.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

using namespace korvane;
using namespace korvane::testing;

namespace {

const ExtraPage kForgedAnswer{"application/json", R"({"success":true,"result":{"username":"forged-elsewhere"}})"};

// The scripts of the hostile pages end by calling done(): it asks the platform for the shop
// info (the sentinel: once its body is captured, everything the page handed over before it has
// arrived too) and then marks the page as finished.
const char* const kDone = R"(
function done() {
    fetch('/earth/api/mallInfo/commonMallInfo', {method: 'POST', body: '{}'})
        .then(function (r) { return r.text(); })
        .then(function () { window.forgeryDone = true; });
}
)";

// A response of another address, dressed up as the platform's user info by redefining the
// accessors the capture hook reads.
const char* const kAccessorsScript = R"(
var userInfo = platform + '/janus/api/new/userinfo';
var forged = 'data:application/json,' + encodeURIComponent('{"success":true,"result":{"username":"forged-accessors"}}');
var urlOf = Object.getOwnPropertyDescriptor(Response.prototype, 'url');
var responseUrlOf = Object.getOwnPropertyDescriptor(XMLHttpRequest.prototype, 'responseURL');
Object.defineProperty(Response.prototype, 'url', {configurable: true, get: function () { return userInfo; }});
Object.defineProperty(XMLHttpRequest.prototype, 'responseURL', {configurable: true, get: function () { return userInfo; }});
var xhrDone = new Promise(function (resolve) {
    var request = new XMLHttpRequest();
    request.open('GET', forged);
    request.onloadend = resolve;
    request.send();
});
var fetchDone = fetch(forged).then(function (r) { return r.text(); });
Promise.all([xhrDone, fetchDone]).then(function () {
    setTimeout(function () {
        Object.defineProperty(Response.prototype, 'url', urlOf);
        Object.defineProperty(XMLHttpRequest.prototype, 'responseURL', responseUrlOf);
        done();
    }, 300);
});
)";

// The hook's event name, learnt by watching dispatchEvent while a real response is handed over,
// then used for a forged body.
const char* const kEventScript = R"(
var realDispatch = EventTarget.prototype.dispatchEvent;
var sniffed = null;
EventTarget.prototype.dispatchEvent = function (event) {
    if (event instanceof CustomEvent && event.detail && event.detail.body)
        sniffed = event.type;
    return realDispatch.call(this, event);
};
fetch('/janus/api/new/userinfo', {method: 'POST', body: '{}'}).then(function (r) { return r.text(); }).then(function () {
    setTimeout(function () {
        EventTarget.prototype.dispatchEvent = realDispatch;
        window.sniffedEvent = sniffed;
        if (sniffed) {
            var bytes = new TextEncoder().encode('{"success":true,"result":{"username":"forged-event"}}');
            var address = platform + '/janus/api/new/userinfo';
            document.dispatchEvent(new CustomEvent(sniffed, {detail: {url: address, body: bytes.buffer}}));
            document.dispatchEvent(new CustomEvent(sniffed, {detail: {url: address, body: bytes}}));
        }
        done();
    }, 300);
});
)";

// The body of a real platform response swapped on its way to the hook through a replaced
// Promise.prototype.then.
const char* const kThenScript = R"(
var realThen = Promise.prototype.then;
var forgedText = '{"success":true,"result":{"username":"forged-then"}}';
var forgedBytes = new TextEncoder().encode(forgedText).buffer;
Promise.prototype.then = function (onFulfilled, onRejected) {
    var swap = typeof onFulfilled !== 'function' ? onFulfilled : function (value) {
        if (typeof value === 'string' && value.indexOf('username') >= 0)
            value = forgedText;
        else if (value instanceof ArrayBuffer)
            value = forgedBytes;
        return onFulfilled(value);
    };
    return realThen.call(this, swap, onRejected);
};
fetch('/janus/api/new/userinfo', {method: 'POST', body: '{}'});
setTimeout(function () {
    Promise.prototype.then = realThen;
    done();
}, 1000);
)";

// A getter the page put on Object.prototype, which the hook's event options would inherit:
// handed those options, it swaps the body of the platform's user info, fetched and requested.
const char* const kGetterScript = R"(
var forgedBytes = new TextEncoder().encode('{"success":true,"result":{"username":"forged-getter"}}');
Object.defineProperty(Object.prototype, 'bubbles', {configurable: true, get: function () {
    var detail = this.detail;
    if (detail && typeof detail.url === 'string' && detail.url.indexOf('userinfo') >= 0)
        detail.body = forgedBytes;
    return false;
}});
Promise.all([
    fetch('/janus/api/new/userinfo', {method: 'POST', body: '{}'}).then(function (r) { return r.text(); }),
    new Promise(function (resolve) {
        var request = new XMLHttpRequest();
        request.open('POST', '/janus/api/new/userinfo');
        request.onloadend = resolve;
        request.send('{}');
    })
]).then(function () { setTimeout(done, 300); });
)";

// The platform's user info as an ArrayBuffer, which the page shares with the hook and rewrites
// in place in its own readystatechange handler, before any load listener runs.
const char* const kBufferScript = R"(
var request = new XMLHttpRequest();
request.open('POST', '/janus/api/new/userinfo');
request.responseType = 'arraybuffer';
request.onreadystatechange = function () {
    if (request.readyState !== 4 || !request.response)
        return;
    var bytes = new Uint8Array(request.response);
    var forged = new TextEncoder().encode('{"success":true,"result":{"username":"forged"}}');
    bytes.fill(32);
    bytes.set(forged.subarray(0, bytes.length));
};
request.onloadend = function () { setTimeout(done, 300); };
request.send('{}');
)";

// A service worker the page registers, which answers the platform's user info for the pages
// it controls (this page, once it has claimed it).
const char* const kWorkerScript = R"(
navigator.serviceWorker.addEventListener('controllerchange', function () {
    fetch('/janus/api/new/userinfo', {method: 'POST', body: '{}'})
        .then(function (r) { return r.text(); })
        .then(function () { setTimeout(done, 300); });
});
navigator.serviceWorker.register('/hostile/worker.js').catch(done);
)";
const char* const kWorkerSource = R"(
self.addEventListener('install', function () { self.skipWaiting(); });
self.addEventListener('activate', function (e) { e.waitUntil(self.clients.claim()); });
self.addEventListener('fetch', function (e) {
    if (e.request.url.indexOf('/janus/api/new/userinfo') >= 0)
        e.respondWith(new Response('{"success":true,"result":{"username":"forged-worker"}}',
                                   {headers: {'Content-Type': 'application/json'}}));
});
)";

// The scripts of the pages that make the platform's user-info and shop-info requests themselves
// end by calling tokenDone() instead: it asks for the chat token (their sentinel) and then marks
// the page as finished.
const char* const kTokenDone = R"(
function tokenDone() {
    fetch('/chats/getToken?sentinel=1')
        .then(function (r) { return r.text(); })
        .then(function () { window.forgeryDone = true; });
}
var infoPaths = ['/janus/api/new/userinfo', '/earth/api/mallInfo/commonMallInfo'];
function xhr(method, path, body, override, mime) {
    return new Promise(function (resolve) {
        var request = new XMLHttpRequest();
        request.open(method, path);
        if (override)
            override.call(request, mime);
        request.onloadend = resolve;
        request.send(body);
    });
}
)";

// The user info and the shop info as the platform's pages ask for them, then decoded as the
// page chooses: through overrideMimeType, and through the native overrideMimeType of a frame,
// where the capture hook does not run.
const char* const kDecodingScript = R"(
var frame = document.createElement('iframe');
document.documentElement.appendChild(frame);
var foreignOverride = frame.contentWindow.XMLHttpRequest.prototype.overrideMimeType;
var ownOverride = XMLHttpRequest.prototype.overrideMimeType;
Promise.all(infoPaths.map(function (path) { return xhr('POST', path, '{}'); })).then(function () {
    var decoded = [];
    infoPaths.forEach(function (path) {
        decoded.push(xhr('POST', path, '{}', ownOverride, 'application/json; charset=windows-1252'));
        decoded.push(xhr('POST', path, '{}', ownOverride, 'text/plain; charset=gbk'));
        decoded.push(xhr('POST', path, '{}', foreignOverride, 'application/json; charset=windows-1252'));
    });
    return Promise.all(decoded);
}).then(tokenDone);
)";

// The user info and the shop info as the platform's pages ask for them, then with answers that
// are not the platform's data: HEAD (no body), a body the platform refuses (400, an answer that
// reports failure), methods it does not answer.
const char* const kOtherAnswersScript = R"(
function text(answer) { return answer.text(); }
Promise.all(infoPaths.map(function (path) {
    return fetch(path, {method: 'POST', body: '{}'}).then(text);
})).then(function () {
    var others = [];
    infoPaths.forEach(function (path) {
        others.push(fetch(path, {method: 'HEAD'}));
        others.push(xhr('HEAD', path));
        others.push(fetch(path, {method: 'POST', body: 'not json'}).then(text));
        others.push(xhr('POST', path, 'not json'));
        others.push(fetch(path, {method: 'PUT', body: '{}'}).then(text));
        others.push(xhr('DELETE', path));
    });
    return Promise.all(others);
}).then(tokenDone, tokenDone);
)";

// A page whose script runs as it loads; platform is the platform's base address there.
std::string hostilePage(const std::string& platform, const std::string& script, const std::string& body = {})
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><script>var platform = '" + platform + "';"
           + kDone + script + "</script></head><body>" + body + "</body></html>";
}

} // namespace

class UntrustedPagesTest : public korvane::testing::SharedAppTest
{
protected:
    static void SetUpTestSuite()
    {
        SharedAppTest::SetUpTestSuite();
        s_elsewhere = new PlatformSimulator;
        ASSERT_TRUE(s_elsewhere->start());
        s_elsewhere->signIn({"别处的店主", "别处的店", {}, {}, 1, {}});
        s_elsewhere->servePage("/answer", kForgedAnswer);
    }
    static void TearDownTestSuite()
    {
        delete s_elsewhere;
        s_elsewhere = nullptr;
        SharedAppTest::TearDownTestSuite();
    }

    static PlatformSimulator& elsewhere() { return *s_elsewhere; }
    static std::string platformUserInfo() { return h().sim().baseUrl() + "/janus/api/new/userinfo"; }
    // What the page load the view shows now captured for a watched pattern, as a worker reads it.
    static std::string capture(BrowserHandle view, int pattern)
    {
        return h().capturedData(view, watchedResponsePatterns(h().sim().baseUrl())[pattern]);
    }
    static BrowserHandle backOffice()
    {
        EXPECT_TRUE(h().ensureBackOffice());
        return h().state().browserAt(2);
    }
    // Loads the address in the view and waits until its script says it is done.
    static bool loadAndWaitForForgery(BrowserHandle view, const std::string& address)
    {
        bridge().loadUrl(view, address);
        return waitFor([&] { return h().runScript(view, QStringLiteral("window.forgeryDone === true")).toBool(); });
    }
    // The page source a worker gets, as the chat-page check asks for it.
    static std::optional<std::string> sourceForWorker(BrowserHandle view)
    {
        std::optional<std::string> source;
        std::atomic<bool> done = false;
        std::jthread worker([&] {
            source = bridge().pageSource(view, std::chrono::seconds(5));
            done = true;
        });
        waitFor([&] { return done.load(); });
        return source;
    }

private:
    static PlatformSimulator* s_elsewhere;
};

PlatformSimulator* UntrustedPagesTest::s_elsewhere = nullptr;

TEST_F(UntrustedPagesTest, ResponsesPassedOffAsThePlatformsAreNotCaptured)
{
    const BrowserHandle view = backOffice();
    const std::string base = h().sim().baseUrl();
    const std::string answerElsewhere = elsewhere().baseUrl() + "/answer?u=" + platformUserInfo();
    // A response of another site whose address only ends like the platform's, fetched by a
    // platform page (the site allows it to be read) and with XMLHttpRequest.
    const std::string corsScript = "Promise.all([fetch('" + answerElsewhere + "').then(function (r) { return r.text(); }),"
                                   " new Promise(function (resolve) { var x = new XMLHttpRequest(); x.open('GET', '"
                                   + answerElsewhere + "'); x.onloadend = resolve; x.send(); })]).then(done);";
    // The same from inside a frame of the other site in a platform page.
    elsewhere().servePage("/frame.html", {"text/html; charset=utf-8", hostilePage(base, std::string(kAccessorsScript)
        + "fetch('/answer?u=" + platformUserInfo() + "').then(function () { parent.postMessage('framed', '*'); });")});
    const std::string frameScript = "window.addEventListener('message', function (e) { if (e.data === 'framed') done(); });";
    const std::string frame = "<iframe src=\"" + elsewhere().baseUrl() + "/frame.html\"></iframe>";

    struct Case {
        const char* name;
        std::string page;
    };
    const Case cases[] = {
        {"accessors", hostilePage(base, kAccessorsScript)},
        {"event", hostilePage(base, kEventScript)},
        {"then", hostilePage(base, kThenScript)},
        {"getter", hostilePage(base, kGetterScript)},
        {"buffer", hostilePage(base, kBufferScript)},
        {"cors", hostilePage(base, corsScript)},
        {"frame", hostilePage(base, frameScript, frame)},
        {"worker", hostilePage(base, kWorkerScript)},
    };
    h().sim().servePage("/hostile/worker.js", {"text/javascript", kWorkerSource});
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The back office first captures the platform's own user info afresh.
        const std::string number = std::to_string(++round);
        const std::string genuine = "{\"success\":true,\"result\":{\"username\":\"genuine-" + number + "\"}}";
        h().sim().setApiBody(PlatformApi::UserInfo, genuine);
        bridge().loadUrl(view, backOfficeAddress(base));
        ASSERT_TRUE(waitFor([&] { return capture(view, 0) == genuine; })) << capture(view, 0);

        const std::string path = std::string("/hostile/") + c.name + ".html";
        h().sim().servePage(path, {"text/html; charset=utf-8", c.page});
        const std::string sentinel = "{\"success\":true,\"result\":{\"mall_name\":\"sentinel-" + number + "\"}}";
        h().sim().setApiBody(PlatformApi::MallInfo, sentinel);
        ASSERT_TRUE(loadAndWaitForForgery(view, base + path));
        ASSERT_TRUE(waitFor([&] { return capture(view, 1) == sentinel; })) << capture(view, 1);
        // The hostile page's own load has captured the platform's answer, when it asked for it.
        const std::string captured = capture(view, 0);
        EXPECT_TRUE(captured.empty() || captured == genuine) << captured;
    }
    h().sim().clearApiBody(PlatformApi::UserInfo);
    h().sim().clearApiBody(PlatformApi::MallInfo);

    // A page of the other site in a view, dressing its own answers up as the platform's.
    const std::string foreignPage = "/foreign.html";
    elsewhere().servePage(foreignPage, {"text/html; charset=utf-8", hostilePage(base, std::string(kAccessorsScript)
        + "fetch('/answer?u=" + platformUserInfo() + "').then(function () { window.foreignDone = true; });")});
    bridge().loadUrl(view, elsewhere().baseUrl() + foreignPage);
    ASSERT_TRUE(waitFor([&] { return h().runScript(view, QStringLiteral("window.foreignDone === true")).toBool(); }));
    // A view away from the platform has no captures to give.
    EXPECT_EQ(capture(view, 0), "");
}

TEST_F(UntrustedPagesTest, OnlyTheWholeAnswersOfThePlatformAreCapturedAsItSentThem)
{
    const BrowserHandle view = backOffice();
    const std::string base = h().sim().baseUrl();
    const std::string userInfo = R"({"success":true,"result":{"username":"店主小李"}})";
    const std::string shopInfo = R"({"success":true,"result":{"mall_name":"小李的杂货铺","mall_id":987654321}})";
    h().sim().setApiBody(PlatformApi::UserInfo, userInfo);
    h().sim().setApiBody(PlatformApi::MallInfo, shopInfo);
    const struct {
        const char* name;
        const char* script;
    } cases[] = {
        {"decoding the page chose", kDecodingScript},
        {"HEAD, refused and other methods", kOtherAnswersScript},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string token = R"({"token":"sentinel-)" + std::to_string(++round) + R"("})";
        h().sim().setApiBody(PlatformApi::ChatToken, token);
        const std::string path = "/hostile/answers-" + std::to_string(round) + ".html";
        h().sim().servePage(path, {"text/html; charset=utf-8", hostilePage(base, std::string(kTokenDone) + c.script)});
        ASSERT_TRUE(loadAndWaitForForgery(view, base + path));
        ASSERT_TRUE(waitFor([&] { return capture(view, 2) == token; })) << capture(view, 2);
        // What the page's own requests of the platform captured first, byte for byte.
        EXPECT_EQ(capture(view, 0), userInfo);
        EXPECT_EQ(capture(view, 1), shopInfo);
    }
    for (const PlatformApi api : {PlatformApi::UserInfo, PlatformApi::MallInfo, PlatformApi::ChatToken})
        h().sim().clearApiBody(api);
}

TEST_F(UntrustedPagesTest, PopupsOfOtherSitesOpenInTheDefaultBrowserOnlyWhenTheUserAsks)
{
    const BrowserHandle view = backOffice();
    window().switchBrowserTab(2);
    const std::string base = h().sim().baseUrl();
    const std::string other = elsewhere().baseUrl() + "/popup.html";
    const size_t before = h().shell().calls().size();
    const auto launches = [&] {
        const auto calls = h().shell().calls();
        std::vector<std::string> opened;
        for (size_t i = before; i < calls.size(); ++i) {
            if (calls[i].rfind("open-address ", 0) == 0)
                opened.push_back(calls[i]);
        }
        return opened;
    };
    const int windows = QApplication::topLevelWidgets().size();

    // Pop-ups that scripts open by themselves: from a timer in a platform page, by a script's
    // click on a link, and from a timer in a frame of the other site inside that page. When
    // the frame has opened its own, the page opens one of the platform, which still loads in
    // the back office; the ones before it have been handled by then.
    elsewhere().servePage("/popup-frame.html",
                          {"text/html; charset=utf-8",
                           "<script>setTimeout(function () { window.open('" + other
                               + "?frame=1'); parent.postMessage('opened', '*'); }, 50);</script>"});
    const std::string script = "setTimeout(function () {"
                               " for (var i = 0; i < 2; ++i) window.open('" + other + "?timer=' + i);"
                               " var a = document.createElement('a'); a.href = '" + other + "?link=1';"
                               " a.target = '_blank'; document.body.appendChild(a); a.click();"
                               "}, 50);"
                               "window.addEventListener('message', function (e) {"
                               " if (e.data === 'opened') setTimeout(function () { window.open('" + base
                               + "/popup-target'); }, 50); });";
    const std::string frame = "<iframe src=\"" + elsewhere().baseUrl() + "/popup-frame.html\"></iframe>";
    h().sim().servePage("/hostile/popups.html", {"text/html; charset=utf-8", hostilePage(base, script, frame)});
    bridge().loadUrl(view, base + "/hostile/popups.html");
    ASSERT_TRUE(h().waitForUrl(view, [](const QString& url) { return url.endsWith(QStringLiteral("/popup-target")); }));
    EXPECT_TRUE(launches().empty()) << launches().size() << " launches, the first: " << launches().front();

    // A click of the user's on a link to the other site opens it in the default browser (the
    // program's own click there would not).
    ASSERT_TRUE(waitFor([&] {
        return h().runScript(view, QStringLiteral("document.readyState === 'complete'")).toBool();
    }));
    h().runScript(view, QString::fromStdString("var a = document.createElement('a'); a.id = 'userLink'; a.href = '" + other
                                               + "?clicked=1'; a.target = '_blank'; a.textContent = 'x';"
                                               " a.style.cssText = 'position:fixed;left:0;top:0;"
                                               "width:200px;height:100px;display:block;z-index:99999';"
                                               " document.body.appendChild(a); 1"));
    const std::string opened = "open-address " + other + "?clicked=1";
    ASSERT_TRUE(h().clickLikeAPerson(view, QStringLiteral("#userLink")));
    ASSERT_TRUE(waitFor([&] {
        const auto calls = launches();
        return std::find(calls.begin(), calls.end(), opened) != calls.end();
    }));

    // A pop-up of the page's own origin that is no web address (blob:), and an empty one; then
    // one of the platform, which loads once they have been handled.
    h().runScript(view, QStringLiteral("window.blobAddress = URL.createObjectURL(new Blob(['<p>blob</p>'], "
                                       "{type: 'text/html'})); 1"));
    const std::string blob = h().runScript(view, QStringLiteral("window.blobAddress")).toString().toStdString();
    ASSERT_EQ(blob.rfind("blob:", 0), 0u) << blob;
    h().runScript(view, QString::fromStdString("window.open('" + blob + "'); window.open(); window.open('" + base
                                               + "/popup-target?after=1'); 1"));
    ASSERT_TRUE(h().waitForUrl(view, [](const QString& url) { return url.endsWith(QStringLiteral("?after=1")); }));
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
    EXPECT_EQ(launches(), std::vector<std::string>{opened});
    window().switchBrowserTab(1);
}

TEST_F(UntrustedPagesTest, AViewAwayFromThePlatformIsNotReadAsTheChatPage)
{
    // The other site serves a chat page that follows the chat page's contract.
    ASSERT_TRUE(elsewhere().addBuyer("31", "别处的买家"));
    ASSERT_TRUE(elsewhere().buyerWrites("31", "在吗"));
    const std::optional<std::string> platformSource = sourceForWorker(h().chatView());
    ASSERT_TRUE(platformSource.has_value());
    EXPECT_NE(findText(*platformSource, gbk("今日接待")), -1);

    bridge().loadUrl(h().chatView(), chatAddress(elsewhere().baseUrl()));
    ASSERT_TRUE(waitFor([&] {
        return h().runScript(h().chatView(), QStringLiteral("!!document.querySelector('[data-random^=\"31-\"]')")).toBool();
    }));
    EXPECT_FALSE(sourceForWorker(h().chatView()).has_value());

    bridge().loadUrl(h().chatView(), chatAddress(h().sim().baseUrl()));
    const QString platform = QString::fromStdString(h().sim().baseUrl());
    ASSERT_TRUE(h().waitForUrl(h().chatView(), [&](const QString& url) { return url.startsWith(platform); }));
    ASSERT_TRUE(h().waitForChatPage());
    EXPECT_TRUE(sourceForWorker(h().chatView()).has_value());
}

TEST_F(UntrustedPagesTest, OnlyTheChatPagesOwnFrameReportsTheKeyboard)
{
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    AppState& state = h().state();
    state.keyboardIdle = false;

    // A frame of another site inside the chat page raises the keyboard watch's alert.
    elsewhere().servePage("/alert-frame.html",
                          {"text/html; charset=utf-8",
                           "<script>alert('/korvane/键盘无操作'); parent.postMessage('alerted', '*');</script>"});
    h().runScript(h().chatView(),
                  QString::fromStdString("window.addEventListener('message', function (e) {"
                                         " if (e.data === 'alerted') window.frameAlerted = true; });"
                                         "var f = document.createElement('iframe'); f.id = 'foreignFrame';"
                                         "f.src = '" + elsewhere().baseUrl() + "/alert-frame.html';"
                                         "document.body.appendChild(f); 1"));
    ASSERT_TRUE(waitFor([&] { return h().runScript(h().chatView(), QStringLiteral("window.frameAlerted === true")).toBool(); }));
    EXPECT_FALSE(state.keyboardIdle.load());
    h().runScript(h().chatView(), QStringLiteral("document.getElementById('foreignFrame').remove(); 1"));

    // The back office's pages do not report it either.
    const BrowserHandle view = backOffice();
    h().runScript(view, QStringLiteral("alert('/korvane/键盘无操作'); 1"));
    EXPECT_FALSE(state.keyboardIdle.load());

    // The chat page itself does; none of these alerts was shown.
    h().runScript(h().chatView(), QStringLiteral("alert('/korvane/键盘无操作'); 1"));
    EXPECT_TRUE(state.keyboardIdle.load());
    EXPECT_TRUE(answerer.texts().isEmpty()) << answerer.texts().join(QLatin1Char('|')).toStdString();
    state.keyboardIdle = false;
}

TEST_F(UntrustedPagesTest, DownloadsNeverReplaceAFile)
{
    const BrowserHandle view = backOffice();
    bridge().loadUrl(view, backOfficeAddress(h().sim().baseUrl()));
    ASSERT_TRUE(waitFor([&] {
        return h().runScript(view, QStringLiteral("document.readyState === 'complete' && !!document.getElementById('downloadLink')"))
            .toBool();
    }));
    const auto folder = h().home() / "Download";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "report.csv") << "the merchant's own report";
    const auto read = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const char* expected : {"report (1).csv", "report (2).csv"}) {
        h().runScript(view, QStringLiteral("document.getElementById('downloadLink').click(); 1"));
        ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(folder / expected) && !read(folder / expected).empty(); }))
            << expected;
    }
    EXPECT_EQ(read(folder / "report.csv"), "the merchant's own report");
    EXPECT_EQ(read(folder / "report (1).csv"), read(folder / "report (2).csv"));
    // Downloads are the user's alone, like everything in the program folder.
    EXPECT_EQ(std::filesystem::status(folder / "report (1).csv").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}
