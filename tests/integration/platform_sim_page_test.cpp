// The simulator's chat page in a real QtWebEngine view, driven the way Korvane drives the
// platform: the page source read with toHtml, a script dispatching the today-tab click, a trusted
// mouse click at top + 30 on the conversation item, the reply box selected by script, the reply
// typed as one key event per character and sent with Enter.
#include "app_harness.h"

#include "platform-sim/platform_simulator.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace korvane;
using namespace korvane::testing;

namespace {

constexpr int kWaitMs = 15000;
const QString kBuyerId = QStringLiteral("buyer1001");
const QString kOtherBuyerId = QStringLiteral("buyer1002");
// The conversation pattern Korvane reads an item with.
const QRegularExpression kItemPattern(QStringLiteral(
    R"(^data-random="(.*?)-.*?nickname-span">(.*?)<.*?chat-message-content">(.*?)</p>.*?chat-unreply-time">(.*?)</p>)"),
    QRegularExpression::CaseInsensitiveOption);

// One conversation item of the source: from its data-random attribute up to the next item's (or
// the end of the list).
QString itemMarkup(const QString& source, const QString& buyerId)
{
    const qsizetype begin = source.indexOf(QStringLiteral("data-random=\"%1-").arg(buyerId));
    if (begin < 0)
        return {};
    qsizetype end = source.indexOf(QStringLiteral("data-random=\""), begin + 1);
    if (end < 0)
        end = source.indexOf(QStringLiteral("class=\"chat-pane\""), begin);
    return source.mid(begin, end < 0 ? -1 : end - begin);
}

// Notes every completed XMLHttpRequest and fetch of the page as "xhr <path>" or "fetch <path>".
const char* const kWatchRequests = R"(
window.seenResponses = [];
(function () {
    function note(kind, url) { window.seenResponses.push(kind + ' ' + new URL(url).pathname); }
    var send = XMLHttpRequest.prototype.send;
    XMLHttpRequest.prototype.send = function () {
        var request = this;
        request.addEventListener('load', function () { note('xhr', request.responseURL); });
        return send.apply(this, arguments);
    };
    var originalFetch = window.fetch;
    window.fetch = function () {
        return originalFetch.apply(this, arguments).then(function (response) {
            note('fetch', response.url);
            return response;
        });
    };
})();
)";

// One page for the whole suite, its cases in order: the reply goes to the buyer the contract case
// left selected, and the error case reloads the page last.
class PlatformSimPageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static QString html();
    static QVariant runScript(const QString& script);
    static void sendKey(int key, const QString& text);

    static std::unique_ptr<PlatformSimulator> s_sim;
    static std::unique_ptr<QWebEngineView> s_view;
};

std::unique_ptr<PlatformSimulator> PlatformSimPageTest::s_sim;
std::unique_ptr<QWebEngineView> PlatformSimPageTest::s_view;

// The answers outlive a wait that gave up: the page may still call back afterwards.
QString PlatformSimPageTest::html()
{
    auto source = std::make_shared<std::optional<QString>>();
    s_view->page()->toHtml([source](const QString& text) { *source = text; });
    EXPECT_TRUE(waitFor([&] { return source->has_value(); }, kWaitMs)) << "toHtml did not answer";
    return source->value_or(QString());
}

QVariant PlatformSimPageTest::runScript(const QString& script)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    s_view->page()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
    EXPECT_TRUE(waitFor([&] { return result->has_value(); }, kWaitMs)) << "script did not answer: " << script.toStdString();
    return result->value_or(QVariant());
}

// One press and release on the view's render widget, carrying the text.
void PlatformSimPageTest::sendKey(int key, const QString& text)
{
    QWidget* target = s_view->focusProxy();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

void PlatformSimPageTest::SetUpTestSuite()
{
    s_sim = std::make_unique<PlatformSimulator>();
    ASSERT_TRUE(s_sim->start());
    s_sim->signIn({"店主小李", "小李的杂货铺", {}, "021-12345678", 987654321, {}});
    ASSERT_TRUE(s_sim->addBuyer(kBuyerId.toStdString(), "测试买家"));
    ASSERT_TRUE(s_sim->addBuyer(kOtherBuyerId.toStdString(), "另一位买家"));
    ASSERT_TRUE(s_sim->buyerWrites(kBuyerId.toStdString(), "请问有货吗？"));
    ASSERT_TRUE(s_sim->buyerWrites(kOtherBuyerId.toStdString(), "还有别的颜色吗"));
    s_sim->setTodayTabActiveAtStart(false);

    s_view = std::make_unique<QWebEngineView>();
    QWebEngineScript watch;
    watch.setInjectionPoint(QWebEngineScript::DocumentCreation);
    watch.setWorldId(QWebEngineScript::MainWorld);
    watch.setSourceCode(QLatin1String(kWatchRequests));
    s_view->page()->scripts().insert(watch);
    s_view->resize(1100, 700);
    s_view->show();
    ASSERT_TRUE(waitForWindowExposed(s_view.get()));
    QSignalSpy loaded(s_view.get(), &QWebEngineView::loadFinished);
    s_view->load(QUrl(QString::fromStdString(s_sim->baseUrl() + "/chat-merchant/index.html?r=0.12345678901234")));
    ASSERT_TRUE(loaded.wait(kWaitMs));
    ASSERT_TRUE(loaded.first().first().toBool());
}

void PlatformSimPageTest::TearDownTestSuite()
{
    s_view.reset();
    if (s_sim)
        s_sim->stop();
    s_sim.reset();
}

TEST_F(PlatformSimPageTest, ChatPageFollowsTheContract)
{
    QString source;
    ASSERT_TRUE(waitFor(
        [&] { return kItemPattern.match(itemMarkup(source = html(), kOtherBuyerId)).hasMatch(); }, kWaitMs));
    const QRegularExpressionMatch item = kItemPattern.match(itemMarkup(source, kBuyerId));
    EXPECT_EQ(item.captured(1), kBuyerId);
    EXPECT_EQ(item.captured(2), QStringLiteral("测试买家"));
    EXPECT_EQ(item.captured(3), QStringLiteral("请问有货吗？"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^1[78]\\d秒$")).match(item.captured(4)).hasMatch())
        << item.captured(4).toStdString();
    // The list is built by script, as the platform's is: it stands on one line.
    const qsizetype first = source.indexOf(QStringLiteral("data-random="));
    const qsizetype last = source.lastIndexOf(QStringLiteral("data-random="));
    ASSERT_TRUE(first >= 0 && last > first);
    EXPECT_FALSE(source.mid(first, last - first).contains(QLatin1Char('\n')));
    EXPECT_TRUE(source.contains(QStringLiteral("keywords=\"拼多多客服平台\"")));
    EXPECT_TRUE(source.contains(QStringLiteral("今日接待(2)<")));
    EXPECT_TRUE(source.contains(QStringLiteral("id=\"replyTextarea\"")));
    EXPECT_TRUE(source.contains(QStringLiteral("<div class=\"fullscreen-dialog-manager\">")));

    // The page asked for the three platform responses itself, with both kinds of request, and
    // a script injected at document creation saw them (as Korvane's capture does).
    for (const char* expected : {"xhr /janus/api/new/userinfo", "fetch /earth/api/mallInfo/commonMallInfo",
                                 "fetch /chats/getToken"}) {
        EXPECT_TRUE(waitFor(
            [&] {
                return runScript(QStringLiteral("window.seenResponses")).toStringList().contains(QLatin1String(expected));
            },
            kWaitMs))
            << expected;
    }

    // The today tab starts inactive here; the script Korvane runs makes it active.
    EXPECT_FALSE(source.contains(QStringLiteral("tabs-active-line left")));
    runScript(QStringLiteral("let customerTab = document.querySelector('.conv-tab .conv-today');"
                             "let mouseEvent = document.createEvent('MouseEvents');"
                             "mouseEvent.initEvent('click', true, true);"
                             "customerTab.dispatchEvent(mouseEvent);"));
    EXPECT_TRUE(waitFor([&] { return html().contains(QStringLiteral("tabs-active-line left")); }, kWaitMs));

    // The pop-up layer covers the page until it is removed, as Korvane does at load end.
    runScript(QStringLiteral("document.querySelectorAll('#app .fullscreen-dialog-manager')"
                             ".forEach(function (e) { e.remove(); });"));
    EXPECT_FALSE(html().contains(QStringLiteral("fullscreen-dialog-manager")));
}

TEST_F(PlatformSimPageTest, ReplyTypedIntoThePageReachesTheBuyer)
{
    const QVariant top = runScript(
        QStringLiteral("document.querySelector('div[data-random=\"%1-0-unTimeout\"]').getBoundingClientRect().top")
            .arg(kBuyerId));
    ASSERT_TRUE(top.isValid());

    QWidget* target = s_view->focusProxy();
    ASSERT_TRUE(target);
    const QPointF point(160, top.toDouble() + 30);
    QMouseEvent press(QEvent::MouseButtonPress, point, target->mapToGlobal(point), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, point, target->mapToGlobal(point), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
    QString selected;
    ASSERT_TRUE(waitFor(
        [&] {
            selected = runScript(QStringLiteral(
                                     "(document.querySelector('.chat-item.active') || {dataset: {}}).dataset.buyer"))
                           .toString();
            return selected == kBuyerId;
        },
        kWaitMs))
        << "selected: " << selected.toStdString();

    s_view->setFocus();
    target->setFocus();
    runScript(QStringLiteral("document.getElementById(\"replyTextarea\").select();"));

    // One event per UTF-16 unit: a character outside the Basic Multilingual Plane goes as its two
    // halves in two events (sent together in one event, QtWebEngine 6.4 types a wrong character).
    const QString reply = QStringLiteral("您好，有货的 OK-42 😀");
    for (const QChar unit : reply)
        sendKey(0, QString(unit));
    sendKey(Qt::Key_Return, QStringLiteral("\r"));

    ASSERT_TRUE(waitFor([&] { return s_sim->replies().size() == 1; }, kWaitMs))
        << s_sim->replies().size() << " replies";
    const ChatText sent = s_sim->replies().front();
    EXPECT_EQ(QString::fromStdString(sent.buyerId), kBuyerId);
    EXPECT_EQ(QString::fromStdString(sent.text), reply);

    // Answered: still listed with its id, nickname and the reply as its last message, but without
    // its waiting time; the box is empty again. The other buyer still waits.
    ASSERT_TRUE(waitFor([&] { return !itemMarkup(html(), kBuyerId).contains(QStringLiteral("chat-unreply-time")); },
                        kWaitMs));
    const QString answered = itemMarkup(html(), kBuyerId);
    EXPECT_TRUE(answered.startsWith(QStringLiteral("data-random=\"%1-0-unTimeout\"").arg(kBuyerId)))
        << answered.toStdString();
    EXPECT_TRUE(answered.contains(QStringLiteral("nickname-span\">测试买家<")));
    EXPECT_TRUE(answered.contains(QStringLiteral("chat-message-content\">您好，有货的 OK-42 😀</p>")));
    EXPECT_TRUE(kItemPattern.match(itemMarkup(html(), kOtherBuyerId)).hasMatch());
    EXPECT_EQ(runScript(QStringLiteral("document.getElementById('replyTextarea').value")).toString(), QString());

    // The buyer writes again: waiting once more, with the selection kept.
    ASSERT_TRUE(s_sim->buyerWrites(kBuyerId.toStdString(), "那发什么快递？", 90));
    EXPECT_TRUE(waitFor(
        [&] {
            return kItemPattern.match(itemMarkup(html(), kBuyerId)).captured(3) == QStringLiteral("那发什么快递？");
        },
        kWaitMs));
    EXPECT_TRUE(html().contains(QStringLiteral("class=\"chat-item active\"")));
}

TEST_F(PlatformSimPageTest, ErrorTextShowsUntilTheNextLoad)
{
    const int loadsBefore = s_sim->chatPageLoads();
    s_sim->showError("账户在别处登录");
    ASSERT_TRUE(waitFor([&] { return html().contains(QStringLiteral("账户在别处登录")); }, kWaitMs));

    QSignalSpy loaded(s_view.get(), &QWebEngineView::loadFinished);
    s_view->page()->triggerAction(QWebEnginePage::ReloadAndBypassCache);
    ASSERT_TRUE(loaded.wait(kWaitMs));
    EXPECT_EQ(s_sim->chatPageLoads(), loadsBefore + 1);
    EXPECT_TRUE(waitFor([&] { return html().contains(QStringLiteral("keywords=\"拼多多客服平台\"")); }, kWaitMs));
    EXPECT_FALSE(html().contains(QStringLiteral("账户在别处登录")));
}

} // namespace
