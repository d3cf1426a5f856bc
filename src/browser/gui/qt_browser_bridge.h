#pragma once

#include "browser/browser_bridge.h"
#include "browser/browser_events.h"
#include "browser/capture_store.h"
#include "browser/shop_watcher.h"
#include "common/web_origin.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebEnginePage>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>

class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace korvane {

class UiDispatcher;

// BrowserBridge on QtWebEngine. Starting it starts the engine: one profile whose storage is
// the given fresh folder, locale zh-CN, accepted languages "zh-CN,zh". Each view is a
// QWebEngineView in one of the two page hosts, known by its BrowserHandle. Calls from other
// threads are handed to the user-interface thread through the dispatcher; the captured
// responses are read straight from the capture store.
//
// The views show the platform (its base address gives its origin), but any page can be
// loaded in them: responses are captured, and page sources given, only from pages of the
// platform's origin. A capture belongs to the page load it came from.
class QtBrowserBridge final : public QObject, public BrowserBridge
{
    Q_OBJECT
public:
    QtBrowserBridge(UiDispatcher& dispatcher, const std::filesystem::path& profileFolder, std::string_view platformUrl,
                    QObject* parent = nullptr);
    ~QtBrowserBridge() override;

    // User-interface thread only.
    void setHost(BrowserHost host, QWidget* widget);
    void setEventHandler(BrowserEvents* events) { m_events = events; }
    QWebEngineView* view(BrowserHandle browser) const;
    BrowserHandle handleOf(const QWebEnginePage* page) const;
    QWebEngineProfile* profile() const { return m_profile.get(); }
    const WebOrigin& platformOrigin() const { return m_platform; }
    void triggerPageAction(BrowserHandle browser, QWebEnginePage::WebAction action);

    BrowserHandle createBrowser(const std::string& address, BrowserHost host) override;
    int browserCount() const override;
    void loadUrl(BrowserHandle browser, const std::string& address) override;
    void executeJavaScript(BrowserHandle browser, const std::string& script) override;
    std::string currentUrl(BrowserHandle browser) override;
    bool canGoBack(BrowserHandle browser) override;
    bool canGoForward(BrowserHandle browser) override;
    void goBack(BrowserHandle browser) override;
    void goForward(BrowserHandle browser) override;
    void reloadIgnoreCache(BrowserHandle browser) override;
    bool isLoading(BrowserHandle browser) override;
    std::uint64_t loadGeneration(BrowserHandle browser, std::chrono::milliseconds timeout) override;
    void leftClick(BrowserHandle browser, int x, int y) override;
    void focus(BrowserHandle browser) override;
    void typeText(BrowserHandle browser, const std::string& text) override;
    bool canTakeInput(BrowserHandle browser) override;
    void pressEnter(BrowserHandle browser) override;
    std::optional<std::string> pageSource(BrowserHandle browser, std::chrono::milliseconds timeout) override;
    std::optional<std::string> scriptResult(BrowserHandle browser, const std::string& script,
                                            std::chrono::milliseconds timeout) override;
    void addResourceTarget(const std::string& pattern) override;
    std::string capturedData(BrowserHandle browser, const std::string& pattern) override;

private:
    BrowserHandle createOnUiThread(const QString& address, BrowserHost host);
    void watchPage(BrowserHandle browser, QWebEngineView* view, QWebEnginePage* page);
    void reportHistory(BrowserHandle browser);
    // A person's click or key in the view came just before (PersonInputWatch).
    bool personStartedIt(BrowserHandle browser) const;
    void installCaptureScripts();
    QWebEnginePage* page(BrowserHandle browser) const;
    // Runs f(page) on the user-interface thread when the view exists.
    template<typename F>
    void withPage(BrowserHandle browser, F f);
    // A text the page gives back later: ask(page, give) runs on the user-interface thread and
    // arranges for give(text) to be called with the answer; the calling worker waits for it up
    // to the time-out. Nothing on the user-interface thread, for a missing view, or too late.
    template<typename Ask>
    std::optional<QString> askPage(BrowserHandle browser, std::chrono::milliseconds timeout, Ask ask);

    UiDispatcher& m_dispatcher;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::map<BrowserHost, QPointer<QWidget>> m_hosts;
    std::map<BrowserHandle, QPointer<QWebEngineView>> m_views;
    BrowserHandle m_nextHandle = 1;
    std::atomic<int> m_count{0};
    // The number the next document asked for its number takes.
    std::atomic<std::uint64_t> m_nextDocument{1};
    BrowserEvents* m_events = nullptr;
    const WebOrigin m_platform;
    CaptureStore m_captures{isWholeAnswer};
    const QString m_captureEvent;
};

} // namespace korvane
