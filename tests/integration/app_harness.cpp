/*
 * Builds and drives the program for integration tests. Each AppHarness owns a started platform
 * simulator with a signed-in merchant, a throw-away home folder and a KorvaneApp pointed at both,
 * and SharedAppTest keeps one harness alive for a whole suite. The wait helpers poll through
 * QTest, so the Qt event loop keeps running while a test waits; that is what lets page loads,
 * script callbacks and queued calls finish. The AppHarness methods build on runScript: start and
 * reloadChatPage count the simulator's chat page loads, then confirm the new page with scripts.
 * labelsNotReadInFull only compares widget geometry.
 */
#include "app_harness.h"

#include "browser/engine_start.h"
#include "browser/gui/browser_window.h"
#include "browser/gui/qt_browser_bridge.h"
#include "browser/resource_monitor.h"
#include "platform/gui/app_exit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <atomic>
#include <random>
#include <thread>

namespace korvane::testing {

namespace {

// Two draws from std::random_device go into the folder name, so harnesses running at the same time
// each get their own home under the temp folder. create_directories throws
// std::filesystem::filesystem_error if the folder cannot be made.
std::filesystem::path freshHome()
{
    std::random_device random;
    const auto home = std::filesystem::temp_directory_path()
                      / ("korvane-it-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(home);
    return home;
}

} // namespace

AppHarness* SharedAppTest::s_harness = nullptr;

void SharedAppTest::SetUpTestSuite()
{
    // s_harness is set before start runs, so TearDownTestSuite deletes the harness even when the
    // start assertion fails.
    s_harness = new AppHarness;
    ASSERT_TRUE(s_harness->start());
}

QtBrowserBridge& SharedAppTest::bridge()
{
    return s_harness->app().bridge();
}

BrowserWindow& SharedAppTest::window()
{
    return s_harness->app().browserWindow();
}

void SharedAppTest::TearDownTestSuite()
{
    delete s_harness;
    s_harness = nullptr;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    // qWaitFor processes events between checks and returns true as soon as the condition holds, or
    // false once timeoutMs has passed.
    return QTest::qWaitFor(condition, timeoutMs);
}

bool runQueuedCalls()
{
    // The flag is shared with the queued lambda, so a lambda that runs after a timed-out wait
    // still writes to a live object.
    auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(qApp, [ran] { *ran = true; }, Qt::QueuedConnection);
    return waitFor([&] { return *ran; });
}

bool waitForPainted(QWidget* widget)
{
    // Samples every fourth pixel in each direction and compares it with the top-left pixel; a 100
    // by 100 widget gives 625 samples. The widget is grabbed afresh on each poll. A zero-size or
    // one-colour grab never passes, so the wait runs to kWaitLimitMs.
    return waitFor([widget] {
        const QImage image = widget->grab().toImage();
        for (int y = 0; y < image.height(); y += 4) {
            for (int x = 0; x < image.width(); x += 4) {
                if (image.pixel(x, y) != image.pixel(0, 0))
                    return true;
            }
        }
        return false;
    });
}

bool waitForWindowExposed(QWidget* window)
{
    return QTest::qWaitForWindowExposed(window, kWaitLimitMs);
}

bool waitForWindowActive(QWidget* window)
{
    return QTest::qWaitForWindowActive(window, kWaitLimitMs);
}

AppHarness::AppHarness(KorvaneApp::Start what) : m_home(freshHome()), m_startWhat(what)
{
    // The simulator is started and signed in first because options.platformUrl comes from its
    // baseUrl. The exit handler is set before KorvaneApp exists, so every exit the program asks
    // for is only recorded in m_exitCodes.
    m_sim.start();
    m_sim.signIn({"店主小李", "小李的杂货铺", {}, "021-12345678", 987654321, {}});
    setExitHandlerForTesting([this](int code) { m_exitCodes.push_back(code); });

    ProgramOptions options;
    options.platformUrl = m_sim.baseUrl();
    options.home = m_home;
    auto shell = std::make_unique<fakes::RecordingShell>();
    // The raw pointer is taken before ownership moves into KorvaneApp. It stays valid only while
    // m_app lives.
    m_shell = shell.get();
    m_app = std::make_unique<KorvaneApp>(options, std::move(shell), true, m_random);
}

AppHarness::~AppHarness()
{
    // The program goes first, while the simulator and the recording exit handler still exist. The
    // handler is then cleared so it cannot reach this harness after destruction. The folder is
    // removed last with an error_code, so a failed removal does not throw from the destructor.
    m_app.reset();
    setExitHandlerForTesting(nullptr);
    m_sim.stop();
    std::error_code error;
    std::filesystem::remove_all(m_home, error);
}

QWebEngineView* AppHarness::view(BrowserHandle browser)
{
    return m_app->bridge().view(browser);
}

bool AppHarness::start()
{
    // Only a load counted after this point passes, and view 1 must have a nonzero handle, so
    // waitForChatPage then checks the new chat view.
    const int loads = m_sim.chatPageLoads();
    m_app->start(m_startWhat);
    if (!waitFor([&] { return m_sim.chatPageLoads() > loads && chatView() != 0; }))
        return false;
    return waitForChatPage();
}

bool AppHarness::waitForChatPage()
{
    // The load end has run the overlay removal once the page's dialog layer is gone.
    return waitFor([&] {
        // A missing view, or a script with no answer within runScript's 10 seconds, gives an
        // invalid QVariant. It reads as false, and the wait polls again.
        return runScript(chatView(), QStringLiteral("location.pathname === '/chat-merchant/index.html' && "
                                                    "document.readyState === 'complete' && "
                                                    "!!document.getElementById('app') && "
                                                    "!document.querySelector('.fullscreen-dialog-manager')"))
            .toBool();
    });
}

bool AppHarness::reloadChatPage()
{
    const int loads = m_sim.chatPageLoads();
    // The page before answers as a loaded chat page until the new one has replaced it.
    runScript(chatView(), QStringLiteral("window.korvanePageBefore = true; 1"));
    m_app->browserWindow().reloadCurrentBrowser();
    // The waits run in order and stop at the first one that fails. First the simulator has served
    // a new chat page, then the old document with its marker is gone, then the new page is fully
    // booted.
    return waitFor([&] { return m_sim.chatPageLoads() > loads; })
           && waitFor([&] {
                  return runScript(chatView(), QStringLiteral("window.korvanePageBefore === undefined")).toBool();
              })
           && waitForChatPage();
}

bool AppHarness::ensureBackOffice()
{
    // Two or more views are taken to mean the back office is already view 2, so no further one is
    // made.
    if (state().browserCount() >= 2)
        return true;
    const BrowserHandle back =
        m_app->bridge().createBrowser(backOfficeAddress(m_sim.baseUrl()), BrowserHost::BackOffice);
    if (!back)
        return false;
    return waitFor([&] {
        return runScript(back, QStringLiteral("document.readyState === 'complete' && location.pathname === '/home'"))
            .toBool();
    });
}

std::string AppHarness::capturedData(BrowserHandle browser, const std::string& pattern)
{
    std::string body;
    std::atomic<bool> done = false;
    // The read runs on a worker because the user-interface thread gets nothing from the monitor.
    // waitFor pumps events meanwhile. done is atomic because the worker writes it and this thread
    // reads it. body is read only after join, which also waits out a worker that outlives the
    // time-out.
    std::jthread worker([&] {
        body = m_app->resourceMonitor().capturedData(browser, pattern);
        done = true;
    });
    waitFor([&] { return done.load(); });
    worker.join();
    return body;
}

QVariant AppHarness::runScript(BrowserHandle browser, const QString& script)
{
    QWebEngineView* v = view(browser);
    if (!v)
        return {};
    // The result is shared with the callback, because the callback may still run after a 10-second
    // time-out has already returned an invalid QVariant.
    auto result = std::make_shared<std::optional<QVariant>>();
    v->page()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
    waitFor([&] { return result->has_value(); }, 10000);
    return result->value_or(QVariant());
}

bool AppHarness::clickLikeAPerson(BrowserHandle browser, const QString& selector)
{
    // Gives the centre of the element's bounding box in viewport pixels. When the selector finds
    // nothing, the script returns null, which becomes an empty list.
    const QVariantList centre =
        runScript(browser, QStringLiteral("(function () { let e = document.querySelector('%1');"
                                          " if (!e) return null; let r = e.getBoundingClientRect();"
                                          " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                               .arg(selector))
            .toList();
    QWebEngineView* v = view(browser);
    // The click goes to the view's focus proxy, the widget that takes its input. A view without a
    // focus proxy cannot be clicked.
    if (centre.size() != 2 || !v || !v->focusProxy())
        return false;
    // QTest delivers its events as the window system's: spontaneous.
    QTest::mouseClick(v->focusProxy(), Qt::LeftButton, {}, QPoint(centre[0].toInt(), centre[1].toInt()));
    return true;
}

bool AppHarness::waitForUrl(BrowserHandle browser, const std::function<bool(const QString&)>& matches)
{
    // The view is looked up on every poll, so a browser that does not exist yet is waited for
    // instead of failing at once.
    return waitFor([&] {
        QWebEngineView* v = view(browser);
        return v && matches(v->url().toString());
    });
}

QStringList labelsNotReadInFull(QWidget* window)
{
    // Maps a rectangle from a widget's own coordinates into the window's. Labels and text boxes
    // nested at different depths can then be compared in one space.
    const auto inWindow = [window](const QWidget* widget, const QRect& rect) {
        return QRect(widget->mapTo(window, rect.topLeft()), rect.size());
    };
    QList<QRect> boxes;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->isVisible()
            && (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)
                || qobject_cast<QTextEdit*>(widget) || qobject_cast<QComboBox*>(widget)
                || qobject_cast<QAbstractSpinBox*>(widget)))
            boxes << inWindow(widget, widget->rect());
    }
    QStringList problems;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        // Where the label draws its text: the text's size, placed in the label by its alignment.
        const QRect contents = label->contentsRect();
        const QFontMetrics metrics(label->font());
        const QSize size = label->wordWrap()
                               ? metrics.boundingRect(contents, Qt::TextWordWrap, label->text()).size()
                               : metrics.size(0, label->text());
        const QRect text = QStyle::alignedRect(label->layoutDirection(), label->alignment(), size, contents);
        const QString name = label->objectName() + QStringLiteral(": ") + label->text();
        // Only the horizontal extent is checked. A left-aligned 120-pixel text in a 100-pixel
        // label spans 0 to 119, past the right edge at 99; centred, it starts at -10.
        if (text.left() < contents.left() || text.right() > contents.right())
            problems << name + QStringLiteral(" (cut by its width)");
        // Each overlapping box adds its own entry, so a label under two boxes is listed twice.
        for (const QRect& box : boxes) {
            if (box.intersects(inWindow(label, text)))
                problems << name + QStringLiteral(" (under a text box)");
        }
    }
    return problems;
}

} // namespace korvane::testing
