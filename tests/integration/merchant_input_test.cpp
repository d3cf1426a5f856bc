// Only the merchant's own hands count, through the whole program against the simulated platform:
// the keyboard gate over page loads (F5 pressed in the page, a key and then a reload), pop-ups
// and unknown schemes that a page starts from the program's own click and Enter, downloads a
// page starts by itself, and a page that opens itself over and over. Real input of a person is
// the window system's (QTest sends its events as such); the program's own goes through the
// bridge. The tests run in order on one program.
#include "road_harness.h"

#include "app/gui/shop_session.h"
#include "browser/engine_start.h"
#include "browser/gui/browser_window.h"
#include "browser/gui/qt_browser_bridge.h"
#include "core/settings_store.h"
#include "support/test_files.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QTest>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace korvane;
using namespace korvane::testing;

// What the desktop was asked to open for an unknown scheme: QtWebEngine hands such addresses
// to QDesktopServices, which gives them to the handler registered for the scheme.
class DesktopRecorder final : public QObject
{
    Q_OBJECT
public:
    QStringList opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened << url.toString(); }
};

namespace {

const QString kReply = QStringLiteral("亲，今天下午就发货哦");
const QString kScheme = QStringLiteral("korvanetest");

class MerchantInputTest : public korvane::testing::SharedRoadTest
{
protected:
    // Keyword replies on with one rule ("发货"), and the merchant has pressed a key in the chat
    // page and left the keyboard alone.
    static void repliesOn()
    {
        static bool ruleAdded = false;
        if (!ruleAdded) {
            ASSERT_TRUE(addKeywordRule(h(), "1", QStringLiteral("发货"), kReply));
            ruleAdded = true;
        }
        const SettingsStore& settings = h().app().shopSession().settings();
        if (!settings.readSwitch(Setting::KeywordsReply))
            chooseBarMenuItem(bar(), QStringLiteral("菜单_托盘_开启关键词回复"));
        ASSERT_TRUE(settings.readSwitch(Setting::KeywordsReply));
        ASSERT_TRUE(pressKeyInChatView(h()));
    }
    static bool newBuyerWrites(const std::string& id, const std::string& text)
    {
        return h().sim().addBuyer(id, "买家" + id) && h().sim().buyerWrites(id, text);
    }
    static QtBrowserBridge& bridge() { return h().app().bridge(); }
    static BrowserWindow& window() { return h().app().browserWindow(); }
    // The back office, which the shop watcher opens once the floating bar is there.
    static BrowserHandle backOffice()
    {
        EXPECT_TRUE(waitFor([] { return h().state().browserCount() == 2; }, 30000));
        return h().state().browserAt(2);
    }
    static QWidget* input(BrowserHandle view) { return h().view(view)->focusProxy(); }
    static std::vector<std::string> shellCalls(size_t from, const std::string& kind)
    {
        const std::vector<std::string> calls = h().shell().calls();
        std::vector<std::string> found;
        for (size_t i = from; i < calls.size(); ++i) {
            if (calls[i].rfind(kind + " ", 0) == 0)
                found.push_back(calls[i]);
        }
        return found;
    }
    // Loads a page the test put up on the platform and waits until its script ran in the new
    // document (the one before is marked, since it may have had the same address).
    static bool loadPage(BrowserHandle view, const std::string& address)
    {
        h().runScript(view, QStringLiteral("window.replaced = true; 1"));
        bridge().loadUrl(view, address);
        return waitFor([&] {
            return h().runScript(view, QStringLiteral("!window.replaced && document.readyState === 'complete'"
                                                      " && window.ready === true"))
                .toBool();
        });
    }
    // The program's own input to the page (give), until the page has seen it (window.inputs):
    // the engine can lose the first input after a page has loaded, so it is given again every
    // few seconds, within the usual limit.
    static bool programInputSeen(BrowserHandle view, const std::function<void()>& give)
    {
        constexpr int kRetryMs = 3000;
        const auto seen = [view] { return h().runScript(view, QStringLiteral("window.inputs > 0")).toBool(); };
        for (int attempt = 0; attempt < kWaitLimitMs / kRetryMs && !seen(); ++attempt) {
            give();
            waitFor(seen, kRetryMs);
        }
        return seen();
    }
};

// A page of the platform's origin whose handlers of a click and of Enter, at once or from a timer
// 300 ms after, send the page to an unknown scheme or open a pop-up of another site: the query
// says when and what ("direct-scheme", "timer-popup", ...). Each is tried on a fresh page, since
// the engine lets one click or key start only one of them.
const char* const kMisusePage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
var how = location.search.slice(1).split('-');
function misuse(tag) {
    if (how[1] === 'scheme')
        location.href = 'korvanetest:' + tag;
    else
        window.open('http://elsewhere.invalid/' + tag);
}
window.inputs = 0;
function act(tag) {
    ++window.inputs;
    if (how[0] === 'direct')
        misuse(tag);
    else
        setTimeout(function () { misuse(tag + '-timer'); }, 300);
}
document.addEventListener('click', function () { act('click'); });
document.addEventListener('keydown', function (e) { if (e.key === 'Enter') act('enter'); });
window.ready = true;
</script></head><body style="margin:0"><div id="pad" style="width:400px;height:300px">x</div></body></html>)";

// A page of the platform's origin that saves three files by script when it is clicked (by the
// program, not the merchant): one with a name of 300 characters and one of 100 Chinese
// characters (300 bytes in UTF-8), both more than a file name may have.
const char* const kDownloadsPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
function save(name) {
    var a = document.createElement('a');
    a.href = '/hostile/data.csv';
    a.download = name;
    document.documentElement.appendChild(a);
    a.click();
}
window.inputs = 0;
document.addEventListener('click', function () {
    if (window.inputs++ > 0)
        return;
    save('self-started.csv');
    save('x'.repeat(296) + '.csv');
    save('\u62a5'.repeat(100) + '.xlsx');
});
window.ready = true;
</script></head><body style="margin:0"><div style="width:400px;height:300px">x</div></body></html>)";

// Pages of the platform's origin that open windows of the platform over and over: the back
// office's kind (the page opens itself again once it has loaded, up to 199 times), and the chat
// page (a new one every 300 ms). next() opens the next one: the engine slows down the timers of
// a page that is not on show, and more so on a busy machine, so the test calls it too.
const char* const kLoopPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
var n = Number(new URLSearchParams(location.search).get('n'));
function next() {
    if (n < 199)
        window.open('/hostile/loop.html?n=' + (n + 1));
}
window.addEventListener('load', function () { setTimeout(next, 100); });
</script></head><body>loop</body></html>)";
const char* const kChatLoopPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
var n = 0;
function next() { window.open('/chat-merchant/index.html?loop=' + ++n); }
setInterval(next, 300);
</script></head><body>loop</body></html>)";

} // namespace

TEST_F(MerchantInputTest, APageLoadNeverLeavesTheKeyboardGateShut)
{
    repliesOn();
    window().switchBrowserTab(1);
    const auto reload = [](BrowserHandle view) { bridge().reloadIgnoreCache(view); };
    const auto pageReloads = [](BrowserHandle view) {
        h().runScript(view, QStringLiteral("location.reload(); 1"));
    };
    struct Case {
        const char* name;
        std::string buyer;
        Qt::Key key;
        // What reloads the page within a second of the key; nothing: the key reloads it (F5
        // inside the page goes back to the window, which reloads the view).
        std::function<void(BrowserHandle)> then;
    };
    const Case cases[] = {
        {"F5 in the page", "40001", Qt::Key_F5, nullptr},
        {"a key, then the page reloads itself", "40002", Qt::Key_Shift, pageReloads},
        {"a key, then the view is reloaded", "40003", Qt::Key_A, reload},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(h().waitForChatPage());
        const int loads = h().sim().chatPageLoads();
        const std::uint64_t presses = h().state().keyPresses.load();
        bridge().focus(h().chatView());
        // The engine can lose the first key after a page has loaded: pressed again until the
        // page has reported it.
        for (int attempt = 0; attempt < 3 && h().state().keyPresses.load() == presses; ++attempt) {
            QTest::keyClick(input(h().chatView()), c.key);
            waitFor([&] { return h().state().keyPresses.load() > presses; }, 3000);
        }
        ASSERT_GT(h().state().keyPresses.load(), presses) << "the page did not report the key";
        if (c.then)
            c.then(h().chatView());
        ASSERT_TRUE(waitFor([&] { return h().sim().chatPageLoads() > loads; })) << "the page did not reload";
        ASSERT_TRUE(h().waitForChatPage());

        ASSERT_TRUE(newBuyerWrites(c.buyer, "什么时候发货"));
        const auto reply = waitForReply(h().sim(), c.buyer);
        EXPECT_TRUE(reply.has_value()) << "the keyboard gate stayed shut after the reload";
        if (reply) {
            EXPECT_EQ(QString::fromStdString(reply->text), kReply);
        }
    }
}

TEST_F(MerchantInputTest, OnlyAPersonsClickOrKeyOpensAnythingOutside)
{
    DesktopRecorder desktop;
    QDesktopServices::setUrlHandler(kScheme, &desktop, "open");
    const std::unique_ptr<QObject, void (*)(QObject*)> unset(&desktop, [](QObject*) {
        QDesktopServices::unsetUrlHandler(kScheme);
    });
    const BrowserHandle view = backOffice();
    ASSERT_NE(view, 0u);
    window().switchBrowserTab(2);
    h().sim().servePage("/hostile/misuse.html", {"text/html; charset=utf-8", kMisusePage});
    QWebEnginePage* page = h().view(view)->page();
    // Each attempt is seen through: a new window asked for, or the unknown scheme's load ended
    // (handed to the desktop, if at all, before that).
    int popups = 0;
    int schemeLoadsEnded = 0;
    const QMetaObject::Connection asked =
        QObject::connect(page, &QWebEnginePage::newWindowRequested,
                         [&](QWebEngineNewWindowRequest&) { ++popups; });
    const QMetaObject::Connection ended =
        QObject::connect(page, &QWebEnginePage::loadingChanged, [&](const QWebEngineLoadingInfo& info) {
            if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus && info.url().scheme() == kScheme)
                ++schemeLoadsEnded;
        });
    const auto schemeAttempts = [&] { return schemeLoadsEnded + static_cast<int>(desktop.opened.size()); };
    const std::string misusePage = h().sim().baseUrl() + "/hostile/misuse.html";
    const size_t before = h().shell().calls().size();

    // The program's own click and Enter, and a timer just after them.
    for (const char* when : {"direct", "timer"}) {
        for (const char* what : {"scheme", "popup"}) {
            for (const bool enter : {false, true}) {
                SCOPED_TRACE(std::string(when) + "-" + what + (enter ? " Enter" : " click"));
                ASSERT_TRUE(loadPage(view, misusePage + "?" + when + "-" + what));
                const int popupsBefore = popups;
                const int schemesBefore = schemeAttempts();
                ASSERT_TRUE(programInputSeen(view, [view, enter] {
                    if (enter) {
                        bridge().focus(view);
                        bridge().pressEnter(view);
                    } else {
                        bridge().leftClick(view, 50, 50);
                    }
                }));
                ASSERT_TRUE(waitFor([&] {
                    return std::string(what) == "popup" ? popups > popupsBefore
                                                        : schemeAttempts() > schemesBefore;
                })) << "the page's attempt was not seen";
            }
        }
    }
    EXPECT_TRUE(desktop.opened.isEmpty()) << desktop.opened.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(shellCalls(before, "open-address"), std::vector<std::string>{});

    // A person's click: the pop-up to another site opens in the default browser; the unknown
    // scheme still goes nowhere.
    ASSERT_TRUE(loadPage(view, misusePage + "?direct-scheme"));
    const int schemesBefore = schemeAttempts();
    const qsizetype launched = desktop.opened.size();
    ASSERT_TRUE(h().clickLikeAPerson(view, QStringLiteral("#pad")));
    ASSERT_TRUE(waitFor([&] { return schemeAttempts() > schemesBefore; }));
    EXPECT_EQ(desktop.opened.size(), launched) << desktop.opened.join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(loadPage(view, misusePage + "?direct-popup"));
    const size_t clicked = h().shell().calls().size();
    const int popupsBefore = popups;
    ASSERT_TRUE(h().clickLikeAPerson(view, QStringLiteral("#pad")));
    ASSERT_TRUE(waitFor([&] { return popups > popupsBefore; }));
    EXPECT_EQ(shellCalls(clicked, "open-address"),
              std::vector<std::string>{"open-address http://elsewhere.invalid/click"});
    QObject::disconnect(asked);
    QObject::disconnect(ended);
    window().switchBrowserTab(1);
}

TEST_F(MerchantInputTest, DownloadsAPageStartsBySavingButOnlyThePersonsOpenTheFolder)
{
    const BrowserHandle view = backOffice();
    ASSERT_NE(view, 0u);
    window().switchBrowserTab(2);
    const std::filesystem::path folder = h().home() / "Download";
    const std::string openFolder = "open " + folder.string();
    // Downloads are counted as they end, after the program has handled their end.
    QObject guard;
    int finished = 0;
    QObject::connect(bridge().profile(), &QWebEngineProfile::downloadRequested, &guard,
                     [&](QWebEngineDownloadRequest* download) {
                         QObject::connect(download, &QWebEngineDownloadRequest::isFinishedChanged, &guard,
                                          [&finished] { ++finished; });
                     });
    const std::string data = "日期,订单数\r\n2024-05-01,12\r\n";
    h().sim().servePage("/hostile/data.csv", {"text/csv; charset=utf-8", data});
    h().sim().servePage("/hostile/downloads.html", {"text/html; charset=utf-8", kDownloadsPage});
    const size_t before = h().shell().calls().size();

    ASSERT_TRUE(loadPage(view, h().sim().baseUrl() + "/hostile/downloads.html"));
    ASSERT_TRUE(programInputSeen(view, [view] { bridge().leftClick(view, 50, 50); }));
    EXPECT_TRUE(waitFor([&] { return finished == 3; })) << finished << " downloads ended";
    EXPECT_EQ(shellCalls(before, "open"), std::vector<std::string>{}) << "a page's own download opened the folder";
    EXPECT_EQ(readFileBytes(folder / "self-started.csv"), data);
    // The long names are shortened to what a file name may hold, their extension kept.
    std::vector<std::string> shortened;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != "self-started.csv") {
            shortened.push_back(name);
            EXPECT_LE(name.size(), 255u) << name;  // what a file name may have
            EXPECT_EQ(readFileBytes(entry.path()), data) << name;
        }
    }
    std::sort(shortened.begin(), shortened.end());
    ASSERT_EQ(shortened.size(), 2u) << "a download with a long name was not saved";
    EXPECT_EQ(shortened[0].substr(0, 200), std::string(200, 'x'));
    EXPECT_EQ(shortened[0].substr(shortened[0].size() - 4), ".csv");
    EXPECT_EQ(shortened[1].substr(0, 30), std::string("报报报报报报报报报报"));
    EXPECT_EQ(shortened[1].substr(shortened[1].size() - 5), ".xlsx");

    // The merchant's own click on a download link opens the folder.
    bridge().loadUrl(view, backOfficeAddress(h().sim().baseUrl()));
    ASSERT_TRUE(waitFor([&] {
        return h().runScript(view, QStringLiteral("location.pathname === '/home' && document.readyState === 'complete'")).toBool();
    }));
    ASSERT_TRUE(h().clickLikeAPerson(view, QStringLiteral("#downloadLink")));
    ASSERT_TRUE(waitFor([&] { return finished == 4; }));
    EXPECT_EQ(shellCalls(before, "open"), std::vector<std::string>{openFolder});
    window().switchBrowserTab(1);
}

TEST_F(MerchantInputTest, PopUpsInALoopKeepTheChatTabAndHoldUpNoReply)
{
    repliesOn();
    const BrowserHandle view = backOffice();
    ASSERT_NE(view, 0u);
    window().switchBrowserTab(1);
    h().sim().servePage("/hostile/loop.html", {"text/html; charset=utf-8", kLoopPage});
    h().sim().servePage("/hostile/chat-loop.html", {"text/html; charset=utf-8", kChatLoopPage});
    struct Case {
        const char* page;
        std::string buyer;
        bool toTheBackOffice;  // its windows load in the back office, else they are the chat page
    };
    const Case cases[] = {{"/hostile/loop.html", "40010", true}, {"/hostile/chat-loop.html", "40011", false}};
    QObject guard;
    int popups = 0;
    QObject::connect(h().view(view)->page(), &QWebEnginePage::newWindowRequested, &guard,
                     [&popups](QWebEngineNewWindowRequest&) { ++popups; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        bool tabTaken = false;
        QElapsedTimer pace;
        pace.start();
        // Watches the tab, and has the page open its next window every 300 ms.
        const auto loopGoesOn = [&] {
            tabTaken = tabTaken || !window().isTabSelected(1) || h().state().currentBrowser.load() != h().chatView();
            if (pace.elapsed() >= 300) {
                h().runScript(view, QStringLiteral("typeof next === 'function' && (next(), true)"));
                pace.restart();
            }
        };
        const int chatLoads = h().sim().chatPageLoads();
        const int popupsBefore = popups;
        bridge().loadUrl(view, h().sim().baseUrl() + c.page);
        ASSERT_TRUE(waitFor([&] {
            loopGoesOn();
            return popups > popupsBefore;
        })) << "the page opened nothing";

        // A buyer who writes while it goes on is answered as at any time.
        ASSERT_TRUE(newBuyerWrites(c.buyer, "什么时候发货"));
        const int popupsAtWrite = popups;
        std::optional<ChatText> reply;
        waitFor([&] {
            loopGoesOn();
            reply = waitForReply(h().sim(), c.buyer, 0);
            return reply.has_value();
        }, 20000);
        ASSERT_TRUE(reply.has_value()) << "the buyer waited while the page opened " << popups - popupsAtWrite
                                       << " windows";
        EXPECT_EQ(QString::fromStdString(reply->text), kReply);
        EXPECT_GE(popups - popupsAtWrite, 3) << "the page hardly opened windows while the buyer waited";
        // The back office's windows loaded where the platform's pop-ups go; the chat page was
        // not loaded again over itself.
        if (c.toTheBackOffice) {
            EXPECT_FALSE(h().view(view)->url().toString().endsWith(QStringLiteral("?n=0")));
        } else {
            EXPECT_EQ(h().sim().chatPageLoads(), chatLoads);
        }
        EXPECT_FALSE(tabTaken) << "the page's own pop-ups took the visible tab";

        // The loop is ended in the page (whatever it asked for before has been handled once
        // the script has run) before the back office comes back.
        h().runScript(view, QStringLiteral("window.open = function () { return null; }; 1"));
        h().sim().removePage(c.page);
        bridge().loadUrl(view, backOfficeAddress(h().sim().baseUrl()));
        ASSERT_TRUE(h().waitForUrl(view, [](const QString& url) { return url.endsWith(QStringLiteral("/home")); }));
    }
    EXPECT_TRUE(window().isTabSelected(1));
}

#include "merchant_input_test.moc"
