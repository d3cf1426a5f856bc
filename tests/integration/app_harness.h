#pragma once

#include "dialog_answerer.h"

#include "app/gui/korvane_app.h"
#include "platform-sim/platform_simulator.h"
#include "support/fake_random_source.h"
#include "support/recording_shell.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class QWebEngineView;
class QWidget;

// Texts in test messages as readable UTF-8.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace korvane {
class BrowserWindow;
class QtBrowserBridge;
} // namespace korvane

namespace korvane::testing {

// The program as the integration tests run it: a platform simulator on a free port with a
// signed-in merchant, a fresh program folder, and the program's own object graph (KorvaneApp)
// pointed at both, with a recording shell, random draws a test can repeat and an exit handler
// that only records. By default it starts the browser window alone; KorvaneApp::Start::Everything
// starts the whole program.
class AppHarness final
{
public:
    explicit AppHarness(KorvaneApp::Start what = KorvaneApp::Start::BrowserWindowOnly);
    ~AppHarness();

    PlatformSimulator& sim() { return m_sim; }
    KorvaneApp& app() { return *m_app; }
    AppState& state() { return m_app->state(); }
    fakes::RecordingShell& shell() { return *m_shell; }
    fakes::FakeRandomSource& random() { return m_random; }
    const std::filesystem::path& home() const { return m_home; }
    const std::vector<int>& exitCodes() const { return m_exitCodes; }

    // Creates and shows the browser window; waits until the chat page is loaded and its
    // load-end scripts ran.
    bool start();
    BrowserHandle chatView() const { return m_app->state().browserAt(1); }
    QWebEngineView* view(BrowserHandle browser);
    // The back office in view 2, as the shop watcher will open it, unless it exists already;
    // waits until it is loaded.
    bool ensureBackOffice();
    // Reloads the current view (the chat view) and waits until the new chat page has replaced
    // the one before and its load end.
    bool reloadChatPage();

    // Waits until view 1 shows a fully loaded chat page whose load-end scripts have run.
    bool waitForChatPage();
    // Runs a script in the view's main world and waits for its result.
    QVariant runScript(BrowserHandle browser, const QString& script);
    // A person's click (input of the window system's kind, unlike the program's own clicks) on
    // the middle of the element the selector finds; false when there is none.
    bool clickLikeAPerson(BrowserHandle browser, const QString& selector);
    // What the resource monitor gives a worker for the pattern in the view (the captures of the
    // page load it shows now); read on a thread of its own while the event loop runs.
    std::string capturedData(BrowserHandle browser, const std::string& pattern);
    // The view's address, waiting until it satisfies the predicate.
    bool waitForUrl(BrowserHandle browser, const std::function<bool(const QString&)>& matches);

private:
    PlatformSimulator m_sim;
    std::filesystem::path m_home;
    fakes::RecordingShell* m_shell = nullptr;
    fakes::FakeRandomSource m_random;
    std::unique_ptr<KorvaneApp> m_app;
    const KorvaneApp::Start m_startWhat;
    std::vector<int> m_exitCodes;
};

// A test suite that shares one started program: starting the engine and loading the chat page
// take seconds, so the tests of one program run against the same windows, in order.
class SharedAppTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static AppHarness& h() { return *s_harness; }
    static QtBrowserBridge& bridge();
    static BrowserWindow& window();

private:
    static AppHarness* s_harness;
};

// The limit of a wait for what is bound to come (a window shown or active, the focus, a page, a
// reply): generous, since a machine busy with builds and other tests can be many times slower
// than a quiet one, and a wait returns as soon as its condition holds. A wait that checks that
// something does NOT happen waits for an event that marks its end instead (waitForPolls).
inline constexpr int kWaitLimitMs = 30000;

// Polls with the event loop running, up to the time-out.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = kWaitLimitMs);
// Lets every call queued so far on the user-interface thread run: waits until one queued after
// them has run (queued calls run in the order they were queued).
bool runQueuedCalls();
// Waits until the widget shows more than one colour (a page painted in a view), for a picture.
bool waitForPainted(QWidget* widget);
// The window is shown and exposed (waitForWindowActive: also active), within kWaitLimitMs.
bool waitForWindowExposed(QWidget* window);
bool waitForWindowActive(QWidget* window);

// The shown labels of a window whose text does not read in full, each as "name: text (why)":
// cut by the label's own width, or running under a shown text box (line edit, text edit, combo
// box, spin box) of the window. Compares geometries, so a screenshot test can check it.
QStringList labelsNotReadInFull(QWidget* window);

} // namespace korvane::testing
