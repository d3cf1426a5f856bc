// Navigation in the browser views against the platform simulator, through the program's own
// object graph: pop-ups routed into the two views, the local error page, F5 and downloads.
#include "app_harness.h"

#include "browser/browser_events.h"
#include "browser/engine_start.h"
#include "browser/gui/browser_window.h"
#include "browser/gui/qt_browser_bridge.h"
#include "browser/resource_monitor.h"
#include "common/text.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/skinned_window.h"
#include "platform/gui/window_kit.h"
#include "support/test_files.h"

#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <thread>

using namespace korvane;
using namespace korvane::testing;

using BrowserNavigationTest = korvane::testing::SharedAppTest;

TEST_F(BrowserNavigationTest, PopupsAreRoutedIntoTheTwoViews)
{
    const std::string chatPopup = h().sim().baseUrl() + "/chat-merchant/index.html?from=popup";
    if (h().state().browserCount() < 2) {
        // With one view a pop-up loads nothing and opens no window.
        const std::string before = bridge().currentUrl(h().chatView());
        const int windows = QApplication::topLevelWidgets().size();
        int popups = 0;
        const QMetaObject::Connection counting = QObject::connect(
            h().view(h().chatView())->page(), &QWebEnginePage::newWindowRequested,
            [&](QWebEngineNewWindowRequest&) { ++popups; });
        h().runScript(h().chatView(), QStringLiteral("window.open('%1'); 1").arg(QString::fromStdString(chatPopup)));
        // The program has routed the pop-up once the request has reached this counter after it.
        ASSERT_TRUE(waitFor([&] { return popups == 1; })) << "the pop-up was not asked for";
        QObject::disconnect(counting);
        ASSERT_TRUE(runQueuedCalls());
        EXPECT_EQ(bridge().currentUrl(h().chatView()), before);
        EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
    }
    ASSERT_TRUE(h().ensureBackOffice());
    const BrowserHandle back = h().state().browserAt(2);
    window().switchBrowserTab(2);
    const auto backOfficeShown = [&] {
        return waitFor([&] {
            return h().runScript(back, QStringLiteral("location.pathname === '/home'"
                                                      " && document.readyState === 'complete'"))
                .toBool();
        });
    };
    ASSERT_TRUE(backOfficeShown());

    // The merchant's click on a link to the chat page in the back office loads it in view 1 and
    // selects tab 1.
    ASSERT_TRUE(h().clickLikeAPerson(back, QStringLiteral("#chatLink")));
    ASSERT_TRUE(h().waitForUrl(h().chatView(),
                               [](const QString& url) { return url.endsWith(QStringLiteral("?from=popup")); }));
    EXPECT_TRUE(window().isTabSelected(1));
    EXPECT_EQ(h().state().currentBrowser.load(), h().chatView());
    // The navigation buttons follow the view that reported: the chat view can go back now.
    QWidget* backButton = findUnit<QWidget>(window().window(), QStringLiteral("按钮EX_浏览器_后退"));
    EXPECT_TRUE(waitFor([&] { return backButton->isEnabled(); }));

    // Any other address loads in view 2 and selects tab 2: the merchant's click on such a link
    // in the chat page.
    ASSERT_TRUE(h().waitForChatPage());
    h().runScript(h().chatView(),
                  QStringLiteral("var a = document.createElement('a'); a.id = 'otherPopup';"
                                 " a.href = '/popup-target'; a.target = '_blank'; a.textContent = 'x';"
                                 " a.style.cssText = 'position:fixed;left:0;top:0;width:200px;"
                                 "height:100px;display:block;z-index:99999';"
                                 " document.body.appendChild(a); 1"));
    ASSERT_TRUE(h().clickLikeAPerson(h().chatView(), QStringLiteral("#otherPopup")));
    ASSERT_TRUE(
        h().waitForUrl(back, [](const QString& url) { return url.endsWith(QStringLiteral("/popup-target")); }));
    EXPECT_TRUE(window().isTabSelected(2));
    EXPECT_EQ(h().state().currentBrowser.load(), back);
    EXPECT_EQ(h().state().browserCount(), 2);
    h().runScript(h().chatView(), QStringLiteral("document.getElementById('otherPopup').remove(); 1"));

    // A link a script clicks loads the same way, behind the tab on show.
    window().switchBrowserTab(1);
    bridge().loadUrl(back, backOfficeAddress(h().sim().baseUrl()));
    ASSERT_TRUE(backOfficeShown());
    h().runScript(back, QStringLiteral("document.getElementById('otherLink').click(); 1"));
    ASSERT_TRUE(
        h().waitForUrl(back, [](const QString& url) { return url.endsWith(QStringLiteral("/popup-target")); }));
    EXPECT_TRUE(window().isTabSelected(1));
    EXPECT_EQ(h().state().currentBrowser.load(), h().chatView());
}

TEST_F(BrowserNavigationTest, LoadErrorShowsTheLocalErrorPageWrittenWhenMissing)
{
    ASSERT_TRUE(h().ensureBackOffice());
    const BrowserHandle back = h().state().browserAt(2);
    const auto page = errorPagePath(h().home());
    std::filesystem::remove(page);
    // A port that nobody listens on: the load fails.
    PlatformSimulator closed;
    ASSERT_TRUE(closed.start());
    const std::string dead = closed.baseUrl() + "/home";
    closed.stop();
    bridge().loadUrl(back, dead);
    ASSERT_TRUE(
        h().waitForUrl(back, [](const QString& url) { return url.endsWith(QStringLiteral("/data/error.html")); }));
    QFile builtIn(QStringLiteral(":/data/error.html"));
    ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly));
    EXPECT_EQ(readFileBytes(page), builtIn.readAll().toStdString());
    EXPECT_TRUE(waitFor([&] {
        return h().runScript(back, QStringLiteral("document.title")).toString() == QStringLiteral("网络连接失败");
    }));
}

TEST_F(BrowserNavigationTest, F5OnTheFrameReloadsTheCurrentView)
{
    window().switchBrowserTab(1);
    const int loads = h().sim().chatPageLoads();
    // Every load the view starts, F6's if it made one: F6's would start before F5's.
    QSignalSpy started(h().view(h().chatView())->page(), &QWebEnginePage::loadStarted);
    QTest::keyClick(window().window(), Qt::Key_F6);
    QTest::keyClick(window().window(), Qt::Key_F5);
    EXPECT_TRUE(waitFor([&] { return h().sim().chatPageLoads() >= loads + 1; }));
    ASSERT_TRUE(h().waitForChatPage());
    EXPECT_EQ(started.count(), 1) << "F6 reloaded the view too";
    EXPECT_EQ(h().sim().chatPageLoads(), loads + 1);
}

TEST_F(BrowserNavigationTest, DownloadStaysInsideTheDownloadFolder)
{
    ASSERT_TRUE(h().ensureBackOffice());
    const BrowserHandle back = h().state().browserAt(2);
    bridge().loadUrl(back, backOfficeAddress(h().sim().baseUrl()));
    ASSERT_TRUE(waitFor([&] {
        return h().runScript(back, QStringLiteral("document.readyState === 'complete' && !!document.getElementById('downloadLink')"))
            .toBool();
    }));
    // The server suggests "../../report.csv". The desktop has no program to show the folder in.
    // The merchant clicks the link, so the folder is to be shown.
    h().shell().failOpening = true;
    MessageBoxAnswerer ok(QMessageBox::Ok);
    window().switchBrowserTab(2);
    ASSERT_TRUE(h().clickLikeAPerson(back, QStringLiteral("#downloadLink")));
    const auto folder = h().home() / "Download";
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(folder / "report.csv"); }));
    ASSERT_TRUE(waitFor([&] {
        const auto calls = h().shell().calls();
        return std::find(calls.begin(), calls.end(), "open " + folder.string()) != calls.end();
    }));
    EXPECT_FALSE(readFileBytes(folder / "report.csv").empty());
    EXPECT_FALSE(std::filesystem::exists(h().home() / "report.csv"));
    EXPECT_FALSE(std::filesystem::exists(h().home().parent_path() / "report.csv"));
    // The user is told, with the folder's path.
    EXPECT_TRUE(waitFor([&] { return !ok.texts().isEmpty(); }));
    h().shell().failOpening = false;
    ASSERT_FALSE(ok.texts().isEmpty());
    EXPECT_TRUE(ok.texts()[0].contains(qtPath(folder))) << ok.texts()[0].toStdString();
    window().switchBrowserTab(1);
}
