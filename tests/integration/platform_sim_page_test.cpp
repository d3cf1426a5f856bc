// The simulator's chat page in a real QtWebEngine view, driven the way Korvane drives the
// platform: the page source read with toHtml, a script dispatching the today-tab click, a trusted
// mouse click at top + 30 on the conversation item, the reply box selected by script, the reply
// typed as one key event per character and sent with Enter.
#include "platform-sim/platform_simulator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QtTest>

using namespace korvane;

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

} // namespace

class PlatformSimPageTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void chatPageFollowsTheContract();
    void replyTypedIntoThePageReachesTheBuyer();
    void errorTextShowsUntilTheNextLoad();

private:
    QString html();
    QVariant runScript(const QString& script);
    void sendKey(int key, const QString& text);

    PlatformSimulator m_sim;
    std::unique_ptr<QWebEngineView> m_view;
};

QString PlatformSimPageTest::html()
{
    QString source;
    bool done = false;
    m_view->page()->toHtml([&](const QString& text) {
        source = text;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, kWaitMs))
        qWarning("toHtml did not answer");
    return source;
}

QVariant PlatformSimPageTest::runScript(const QString& script)
{
    QVariant result;
    bool done = false;
    m_view->page()->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, kWaitMs))
        qWarning("script did not answer: %s", qPrintable(script));
    return result;
}

// One press and release on the view's render widget, carrying the text.
void PlatformSimPageTest::sendKey(int key, const QString& text)
{
    QWidget* target = m_view->focusProxy();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

void PlatformSimPageTest::initTestCase()
{
    QVERIFY(m_sim.start());
    m_sim.signIn({"店主小李", "小李的杂货铺", {}, "021-12345678", 987654321, {}});
    QVERIFY(m_sim.addBuyer(kBuyerId.toStdString(), "测试买家"));
    QVERIFY(m_sim.addBuyer(kOtherBuyerId.toStdString(), "另一位买家"));
    QVERIFY(m_sim.buyerWrites(kBuyerId.toStdString(), "请问有货吗？"));
    QVERIFY(m_sim.buyerWrites(kOtherBuyerId.toStdString(), "还有别的颜色吗"));
    m_sim.setTodayTabActiveAtStart(false);

    m_view = std::make_unique<QWebEngineView>();
    QWebEngineScript watch;
    watch.setInjectionPoint(QWebEngineScript::DocumentCreation);
    watch.setWorldId(QWebEngineScript::MainWorld);
    watch.setSourceCode(QLatin1String(kWatchRequests));
    m_view->page()->scripts().insert(watch);
    m_view->resize(1100, 700);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QSignalSpy loaded(m_view.get(), &QWebEngineView::loadFinished);
    m_view->load(QUrl(QString::fromStdString(m_sim.baseUrl()) + "/chat-merchant/index.html?r=0.12345678901234"));
    QVERIFY(loaded.wait(kWaitMs));
    QCOMPARE(loaded.first().first().toBool(), true);
}

void PlatformSimPageTest::cleanupTestCase()
{
    m_view.reset();
    m_sim.stop();
}

void PlatformSimPageTest::chatPageFollowsTheContract()
{
    QString source;
    QVERIFY(QTest::qWaitFor(
        [&] { return kItemPattern.match(itemMarkup(source = html(), kOtherBuyerId)).hasMatch(); }, kWaitMs));
    const QRegularExpressionMatch item = kItemPattern.match(itemMarkup(source, kBuyerId));
    QCOMPARE(item.captured(1), kBuyerId);
    QCOMPARE(item.captured(2), QStringLiteral("测试买家"));
    QCOMPARE(item.captured(3), QStringLiteral("请问有货吗？"));
    QVERIFY2(QRegularExpression(QStringLiteral("^1[78]\\d秒$")).match(item.captured(4)).hasMatch(),
             qPrintable(item.captured(4)));
    // The list is built by script, as the platform's is: it stands on one line.
    const qsizetype first = source.indexOf(QStringLiteral("data-random="));
    const qsizetype last = source.lastIndexOf(QStringLiteral("data-random="));
    QVERIFY(first >= 0 && last > first);
    QVERIFY(!source.mid(first, last - first).contains(QLatin1Char('\n')));
    QVERIFY(source.contains(QStringLiteral("keywords=\"拼多多客服平台\"")));
    QVERIFY(source.contains(QStringLiteral("今日接待(2)<")));
    QVERIFY(source.contains(QStringLiteral("id=\"replyTextarea\"")));
    QVERIFY(source.contains(QStringLiteral("<div class=\"fullscreen-dialog-manager\">")));

    // The page asked for the three platform responses itself, with both kinds of request, and
    // a script injected at document creation saw them (as Korvane's capture does).
    for (const char* expected : {"xhr /janus/api/new/userinfo", "fetch /earth/api/mallInfo/commonMallInfo",
                                 "fetch /chats/getToken"}) {
        QTRY_VERIFY2_WITH_TIMEOUT(
            runScript(QStringLiteral("window.seenResponses")).toStringList().contains(QLatin1String(expected)),
            expected, kWaitMs);
    }

    // The today tab starts inactive here; the script Korvane runs makes it active.
    QVERIFY(!source.contains(QStringLiteral("tabs-active-line left")));
    runScript(QStringLiteral("let customerTab = document.querySelector('.conv-tab .conv-today');"
                             "let mouseEvent = document.createEvent('MouseEvents');"
                             "mouseEvent.initEvent('click', true, true);"
                             "customerTab.dispatchEvent(mouseEvent);"));
    QTRY_VERIFY_WITH_TIMEOUT(html().contains(QStringLiteral("tabs-active-line left")), kWaitMs);

    // The pop-up layer covers the page until it is removed, as Korvane does at load end.
    runScript(QStringLiteral("document.querySelectorAll('#app .fullscreen-dialog-manager')"
                             ".forEach(function (e) { e.remove(); });"));
    QVERIFY(!html().contains(QStringLiteral("fullscreen-dialog-manager")));
}

void PlatformSimPageTest::replyTypedIntoThePageReachesTheBuyer()
{
    const QVariant top = runScript(
        QStringLiteral("document.querySelector('div[data-random=\"%1-0-unTimeout\"]').getBoundingClientRect().top")
            .arg(kBuyerId));
    QVERIFY(top.isValid());

    QWidget* target = m_view->focusProxy();
    QVERIFY(target);
    const QPointF point(160, top.toDouble() + 30);
    QMouseEvent press(QEvent::MouseButtonPress, point, target->mapToGlobal(point), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, point, target->mapToGlobal(point), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
    QTRY_COMPARE_WITH_TIMEOUT(
        runScript(QStringLiteral("(document.querySelector('.chat-item.active') || {dataset: {}}).dataset.buyer"))
            .toString(),
        kBuyerId, kWaitMs);

    m_view->setFocus();
    target->setFocus();
    runScript(QStringLiteral("document.getElementById(\"replyTextarea\").select();"));

    // One event per UTF-16 unit: a character outside the Basic Multilingual Plane goes as its two
    // halves in two events (sent together in one event, QtWebEngine 6.4 types a wrong character).
    const QString reply = QStringLiteral("您好，有货的 OK-42 😀");
    for (const QChar unit : reply)
        sendKey(0, QString(unit));
    sendKey(Qt::Key_Return, QStringLiteral("\r"));

    QTRY_COMPARE_WITH_TIMEOUT(m_sim.replies().size(), std::size_t{1}, kWaitMs);
    const ChatText sent = m_sim.replies().front();
    QCOMPARE(QString::fromStdString(sent.buyerId), kBuyerId);
    QCOMPARE(QString::fromStdString(sent.text), reply);

    // Answered: still listed with its id, nickname and the reply as its last message, but without
    // its waiting time; the box is empty again. The other buyer still waits.
    QTRY_VERIFY_WITH_TIMEOUT(!itemMarkup(html(), kBuyerId).contains(QStringLiteral("chat-unreply-time")), kWaitMs);
    const QString answered = itemMarkup(html(), kBuyerId);
    QVERIFY2(answered.startsWith(QStringLiteral("data-random=\"%1-0-unTimeout\"").arg(kBuyerId)), qPrintable(answered));
    QVERIFY(answered.contains(QStringLiteral("nickname-span\">测试买家<")));
    QVERIFY(answered.contains(QStringLiteral("chat-message-content\">您好，有货的 OK-42 😀</p>")));
    QVERIFY(kItemPattern.match(itemMarkup(html(), kOtherBuyerId)).hasMatch());
    QCOMPARE(runScript(QStringLiteral("document.getElementById('replyTextarea').value")).toString(), QString());

    // The buyer writes again: waiting once more, with the selection kept.
    QVERIFY(m_sim.buyerWrites(kBuyerId.toStdString(), "那发什么快递？", 90));
    QTRY_VERIFY_WITH_TIMEOUT(kItemPattern.match(itemMarkup(html(), kBuyerId)).captured(3) == QStringLiteral("那发什么快递？"),
                             kWaitMs);
    QVERIFY(html().contains(QStringLiteral("class=\"chat-item active\"")));
}

void PlatformSimPageTest::errorTextShowsUntilTheNextLoad()
{
    const int loadsBefore = m_sim.chatPageLoads();
    m_sim.showError("账户在别处登录");
    QTRY_VERIFY_WITH_TIMEOUT(html().contains(QStringLiteral("账户在别处登录")), kWaitMs);

    QSignalSpy loaded(m_view.get(), &QWebEngineView::loadFinished);
    m_view->page()->triggerAction(QWebEnginePage::ReloadAndBypassCache);
    QVERIFY(loaded.wait(kWaitMs));
    QCOMPARE(m_sim.chatPageLoads(), loadsBefore + 1);
    QTRY_VERIFY_WITH_TIMEOUT(html().contains(QStringLiteral("keywords=\"拼多多客服平台\"")), kWaitMs);
    QVERIFY(!html().contains(QStringLiteral("账户在别处登录")));
}

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    PlatformSimPageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "platform_sim_page_test.moc"
