#include "browser/gui/qt_browser_bridge.h"

#include "browser/engine_start.h"
#include "browser/gui/browser_page.h"
#include "browser/gui/person_input.h"
#include "browser/gui/view_input.h"
#include "common/embedded_resources.h"
#include "platform/gui/qt_text.h"
#include "platform/ui_dispatcher.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QStandardPaths>
#include <QUuid>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <condition_variable>
#include <mutex>

namespace korvane {

namespace {

const QString kCaptureHookName = QStringLiteral("korvane-capture-hook");
const QString kCaptureRelayName = QStringLiteral("korvane-capture-relay");
// net::ERR_ABORTED: a navigation replaced by another one, not a failure.
constexpr int kAborted = -3;
// How long a worker's read of a capture waits for the page to say which page load it is.
constexpr std::chrono::milliseconds kCaptureLoadTimeout{1000};

// The engine's download request as the events offer it.
class QtDownloadOffer final : public DownloadOffer
{
public:
    explicit QtDownloadOffer(QWebEngineDownloadRequest* download) : m_download(download) { }

    std::string suggestedFileName() const override { return m_download->suggestedFileName().toStdString(); }

    void accept(const std::filesystem::path& file, std::function<void(bool completed)> finished) override
    {
        m_download->setDownloadDirectory(qtPath(file.parent_path()));
        m_download->setDownloadFileName(qtPath(file.filename()));
        QWebEngineDownloadRequest* download = m_download;
        QObject::connect(download, &QWebEngineDownloadRequest::isFinishedChanged, download,
                         [download, finished = std::move(finished)] {
                             finished(download->state() == QWebEngineDownloadRequest::DownloadCompleted);
                         });
        m_download->accept();
    }

    void cancel() override { m_download->cancel(); }

private:
    QWebEngineDownloadRequest* m_download;
};

// A service worker sits between the network and its pages and answers their requests as it
// likes: one that a script registered on the platform's origin could hand the platform's pages
// made-up responses at the platform's addresses, which the capture would take for the
// platform's. The views run none: the script of every service worker is refused.
class ServiceWorkerRefusal final : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeServiceWorker)
            info.block(true);
    }
};

QString resourceText(std::string_view path)
{
    const std::string_view text = embeddedResource(path);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
}

QString jsonText(const QJsonArray& values)
{
    return QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact));
}

QWebEngineScript documentCreationScript(const QString& name, quint32 world, const QString& source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(source);
    return script;
}

// One request to the page: the asking thread waits on it; a late answer lands here and is
// dropped with it, never in a later request. Answered without a text: the page is not the
// platform's (any more), and there is nothing to give.
struct PageAnswer {
    std::mutex mutex;
    std::condition_variable arrived;
    bool answered = false;
    std::optional<QString> text;

    void give(std::optional<QString> answer)
    {
        std::lock_guard lock(mutex);
        answered = true;
        text = std::move(answer);
        arrived.notify_all();
    }
};

bool isPlatformPage(const QWebEnginePage& page, const WebOrigin& platform)
{
    return hasOrigin(addressText(page.url()), platform);
}

} // namespace

QtBrowserBridge::QtBrowserBridge(UiDispatcher& dispatcher, const std::filesystem::path& profileFolder,
                                 std::string_view platformUrl, QObject* parent)
    : QObject(parent),
      m_dispatcher(dispatcher),
      m_platform(webOriginOf(platformUrl).value_or(WebOrigin{})),
      m_captureEvent(QStringLiteral("korvane-capture-") + QUuid::createUuid().toString(QUuid::Id128))
{
    // The engine's locale comes from the default locale at the time the first profile is made.
    QLocale::setDefault(QLocale(QString::fromLatin1(kBrowserLocale.data(), kBrowserLocale.size())));
    const QString folder = qtPath(profileFolder);
    m_profile = std::make_unique<QWebEngineProfile>(qtPath(profileFolder.filename()));
    m_profile->setPersistentStoragePath(folder);
    m_profile->setCachePath(folder);
    m_profile->setHttpAcceptLanguage(QString::fromLatin1(kAcceptLanguages.data(), kAcceptLanguages.size()));
    // A failed load shows our own error page, not the engine's.
    m_profile->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // Addresses of schemes the engine does not load itself (mailto:, custom schemes) are never
    // handed to the desktop's programs: the engine would do so after any click or key in the
    // page, the program's own included.
    m_profile->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    // A child of the bridge, so it outlives the profile, which goes in the destructor's body.
    m_profile->setUrlRequestInterceptor(new ServiceWorkerRefusal(this));
    connect(m_profile.get(), &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest* download) {
        if (m_events) {
            const BrowserHandle browser = handleOf(download->page());
            QtDownloadOffer offer(download);
            m_events->onBeforeDownload(browser, offer, personStartedIt(browser));
        }
    });
}

QtBrowserBridge::~QtBrowserBridge()
{
    // Pages must go before their profile.
    for (auto& [handle, view] : m_views)
        delete view.data();
    m_views.clear();
    // The engine keeps a few preferences of a named profile in the application's data folder
    // (QtWebEngine/<name>), whatever its storage path; the name is this run's random profile
    // name, so the folder is ours and would otherwise pile up, one per run.
    const QString name = m_profile->storageName();
    m_profile.reset();
    if (!name.isEmpty())
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/QtWebEngine/") + name)
            .removeRecursively();
}

void QtBrowserBridge::setHost(BrowserHost host, QWidget* widget)
{
    m_hosts[host] = widget;
}

QWebEngineView* QtBrowserBridge::view(BrowserHandle browser) const
{
    const auto it = m_views.find(browser);
    return it == m_views.end() ? nullptr : it->second.data();
}

BrowserHandle QtBrowserBridge::handleOf(const QWebEnginePage* page) const
{
    for (const auto& [handle, view] : m_views) {
        if (view && view->page() == page)
            return handle;
    }
    return 0;
}

QWebEnginePage* QtBrowserBridge::page(BrowserHandle browser) const
{
    QWebEngineView* v = view(browser);
    return v ? v->page() : nullptr;
}

template<typename F>
void QtBrowserBridge::withPage(BrowserHandle browser, F f)
{
    m_dispatcher.runBlocking([this, browser, f = std::move(f)]() mutable {
        if (QWebEnginePage* p = page(browser))
            f(p);
    });
}

void QtBrowserBridge::triggerPageAction(BrowserHandle browser, QWebEnginePage::WebAction action)
{
    if (QWebEnginePage* p = page(browser))
        p->triggerAction(action);
}

BrowserHandle QtBrowserBridge::createBrowser(const std::string& address, BrowserHost host)
{
    const QString target = qtText(address);
    return m_dispatcher.call([this, target, host] { return createOnUiThread(target, host); }, BrowserHandle{0});
}

BrowserHandle QtBrowserBridge::createOnUiThread(const QString& address, BrowserHost host)
{
    QWidget* hostWidget = m_hosts[host].data();
    if (!hostWidget)
        return 0;
    const BrowserHandle handle = m_nextHandle++;
    auto* view = new QWebEngineView(hostWidget);
    auto* page = new BrowserPage(m_profile.get(), view);
    view->setPage(page);
    if (!hostWidget->layout()) {
        auto* layout = new QVBoxLayout(hostWidget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    hostWidget->layout()->addWidget(view);

    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("korvaneCapture"), new CaptureReceiver(handle, m_captures, *page, m_platform));
    page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);

    m_views[handle] = view;
    m_count.fetch_add(1);
    watchPage(handle, view, page);
    view->show();
    if (m_events)
        m_events->onAfterCreated(handle);
    page->load(QUrl(address));
    return handle;
}

void QtBrowserBridge::watchPage(BrowserHandle handle, QWebEngineView* view, QWebEnginePage* page)
{
    static_cast<BrowserPage*>(page)->setAlertFilter([this, handle](const QUrl& frameOrigin, const QString& message) {
        return m_events && m_events->onJsDialog(handle, addressText(frameOrigin), gbkText(message));
    });
    new PersonInputWatch(view);
    connect(page, &QWebEnginePage::newWindowRequested, this, [this, handle](QWebEngineNewWindowRequest& request) {
        // Not accepted, so no window is made. The engine counts the program's own clicks and
        // keys as the user's: a person's input must have started it too.
        if (m_events)
            m_events->onBeforePopup(handle, addressText(request.requestedUrl()),
                                    request.isUserInitiated() && personStartedIt(handle));
    });
    connect(page, &QWebEnginePage::loadingChanged, this, [this, handle](const QWebEngineLoadingInfo& info) {
        if (m_events) {
            if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
                m_events->onLoadEnd(handle, addressText(info.url()), true);
            } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
                if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
                    m_events->onLoadEnd(handle, addressText(info.url()), false);
                else if (info.errorCode() != kAborted)
                    m_events->onLoadError(handle, addressText(info.url()));
            }
        }
        reportHistory(handle);
    });
    connect(page, &QWebEnginePage::urlChanged, this, [this, handle] { reportHistory(handle); });
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, handle, view](const QPoint& position) {
        if (m_events) {
            const QPoint global = view->mapToGlobal(position);
            m_events->onBeforeContextMenu(handle, ScreenPoint{global.x(), global.y()});
        }
    });
}

bool QtBrowserBridge::personStartedIt(BrowserHandle browser) const
{
    const QWebEngineView* v = view(browser);
    const PersonInputWatch* watch =
        v ? v->findChild<PersonInputWatch*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return watch && watch->personStartedIt();
}

void QtBrowserBridge::reportHistory(BrowserHandle browser)
{
    QWebEnginePage* p = page(browser);
    if (m_events && p)
        m_events->onLoadingStateChange(browser, p->history()->canGoBack(), p->history()->canGoForward());
}

int QtBrowserBridge::browserCount() const
{
    return m_count.load();
}

void QtBrowserBridge::loadUrl(BrowserHandle browser, const std::string& address)
{
    withPage(browser, [target = qtText(address)](QWebEnginePage* p) { p->load(QUrl(target)); });
}

void QtBrowserBridge::executeJavaScript(BrowserHandle browser, const std::string& script)
{
    withPage(browser, [source = qtText(script)](QWebEnginePage* p) { p->runJavaScript(source); });
}

std::string QtBrowserBridge::currentUrl(BrowserHandle browser)
{
    return m_dispatcher.call([this, browser] {
        QWebEnginePage* p = page(browser);
        return p ? addressText(p->url()) : std::string();
    });
}

bool QtBrowserBridge::canGoBack(BrowserHandle browser)
{
    return m_dispatcher.call([this, browser] {
        QWebEnginePage* p = page(browser);
        return p && p->history()->canGoBack();
    });
}

bool QtBrowserBridge::canGoForward(BrowserHandle browser)
{
    return m_dispatcher.call([this, browser] {
        QWebEnginePage* p = page(browser);
        return p && p->history()->canGoForward();
    });
}

void QtBrowserBridge::goBack(BrowserHandle browser)
{
    withPage(browser, [](QWebEnginePage* p) { p->triggerAction(QWebEnginePage::Back); });
}

void QtBrowserBridge::goForward(BrowserHandle browser)
{
    withPage(browser, [](QWebEnginePage* p) { p->triggerAction(QWebEnginePage::Forward); });
}

void QtBrowserBridge::reloadIgnoreCache(BrowserHandle browser)
{
    withPage(browser, [](QWebEnginePage* p) { p->triggerAction(QWebEnginePage::ReloadAndBypassCache); });
}

bool QtBrowserBridge::isLoading(BrowserHandle browser)
{
    return m_dispatcher.call([this, browser] {
        QWebEnginePage* p = page(browser);
        return p && p->isLoading();
    });
}

std::uint64_t QtBrowserBridge::loadGeneration(BrowserHandle browser, std::chrono::milliseconds timeout)
{
    // The number lives in the document's global of the program's own script world: a new
    // document starts without one and takes the next number when first asked. The load signals
    // cannot tell this: a load that ends has not always replaced the document, and one that
    // started may not have replaced it yet.
    static const QString script = resourceText("scripts/document_number.js");
    const QString asked = QString(script).replace(QStringLiteral("NUMBER"), QString::number(m_nextDocument.fetch_add(1)));
    const std::optional<QString> number = askPage(browser, timeout, [asked](QWebEnginePage* p, auto give) {
        p->runJavaScript(asked, QWebEngineScript::ApplicationWorld, [give](const QVariant& result) { give(result.toString()); });
    });
    return number ? number->toULongLong() : 0;
}

void QtBrowserBridge::leftClick(BrowserHandle browser, int x, int y)
{
    m_dispatcher.runBlocking([this, browser, x, y] {
        if (QWebEngineView* v = view(browser))
            clickInView(v, QPoint(x, y));
    });
}

void QtBrowserBridge::focus(BrowserHandle browser)
{
    m_dispatcher.runBlocking([this, browser] {
        if (QWebEngineView* v = view(browser))
            v->setFocus(Qt::OtherFocusReason);
    });
}

void QtBrowserBridge::typeText(BrowserHandle browser, const std::string& text)
{
    m_dispatcher.runBlocking([this, browser, characters = qtText(text)] {
        if (QWebEngineView* v = view(browser))
            typeIntoView(v, characters);
    });
}

bool QtBrowserBridge::canTakeInput(BrowserHandle browser)
{
    return m_dispatcher.call([this, browser] {
        const QWebEngineView* v = view(browser);
        return v != nullptr && v->focusProxy() != nullptr;
    });
}

void QtBrowserBridge::pressEnter(BrowserHandle browser)
{
    m_dispatcher.runBlocking([this, browser] {
        if (QWebEngineView* v = view(browser)) {
            // Told before the key goes: the page's report of it may come at any time after.
            if (m_events)
                m_events->onOwnKeyPress(browser);
            pressEnterInView(v);
        }
    });
}

template<typename Ask>
std::optional<QString> QtBrowserBridge::askPage(BrowserHandle browser, std::chrono::milliseconds timeout, Ask ask)
{
    // The answer comes through the user-interface thread's event loop, which must not be
    // blocked waiting for it.
    if (m_dispatcher.isUiThread())
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto answer = std::make_shared<PageAnswer>();
    const bool asked = m_dispatcher.call(
        [this, browser, answer, ask] {
            QWebEnginePage* p = page(browser);
            // Only the platform's pages are asked, and an answer counts only while the view
            // still shows one: a view that went elsewhere is not read.
            if (!p || !isPlatformPage(*p, m_platform))
                return false;
            ask(p, [answer, platform = m_platform, page = QPointer<QWebEnginePage>(p)](const QString& text) {
                const bool stillPlatform = page && isPlatformPage(*page, platform);
                answer->give(stillPlatform ? std::optional<QString>(text) : std::nullopt);
            });
            return true;
        },
        false);
    if (!asked)
        return std::nullopt;
    std::unique_lock lock(answer->mutex);
    if (!answer->arrived.wait_until(lock, deadline, [&] { return answer->answered; }))
        return std::nullopt;
    return std::move(answer->text);
}

std::optional<std::string> QtBrowserBridge::pageSource(BrowserHandle browser, std::chrono::milliseconds timeout)
{
    const std::optional<QString> html = askPage(browser, timeout, [](QWebEnginePage* p, auto give) {
        // A script and the page's serialisation travel on different channels, in no order Qt
        // promises. The source is asked for once an empty script has run: scripts run in the
        // order they were asked for, so the source shows what every script run before this
        // request did (the position script's attribute above all).
        p->runJavaScript(QStringLiteral("0"), [give, page = QPointer<QWebEnginePage>(p)](const QVariant&) {
            if (page)
                page->toHtml(give);
        });
    });
    return html ? std::optional<std::string>(gbkText(*html)) : std::nullopt;
}

std::optional<std::string> QtBrowserBridge::scriptResult(BrowserHandle browser, const std::string& script,
                                                         std::chrono::milliseconds timeout)
{
    const std::optional<QString> value =
        askPage(browser, timeout, [source = qtText(script)](QWebEnginePage* p, auto give) {
            p->runJavaScript(source, [give](const QVariant& result) { give(result.toString()); });
        });
    return value ? std::optional<std::string>(gbkText(*value)) : std::nullopt;
}

void QtBrowserBridge::addResourceTarget(const std::string& pattern)
{
    if (!m_captures.addPattern(pattern))
        return;
    m_dispatcher.runBlocking([this] { installCaptureScripts(); });
}

std::string QtBrowserBridge::capturedData(BrowserHandle browser, const std::string& pattern)
{
    // The relay files every body under the number of the page load it came from (the same number
    // loadGeneration reads); only the load the view shows now counts.
    const std::uint64_t document = loadGeneration(browser, kCaptureLoadTimeout);
    return document == 0 ? std::string{} : m_captures.data(browser, document, pattern);
}

void QtBrowserBridge::installCaptureScripts()
{
    QJsonArray patterns;
    for (const std::string& pattern : m_captures.patterns())
        patterns.append(qtText(pattern));
    const QString eventName = QLatin1Char('"') + m_captureEvent + QLatin1Char('"');  // letters, digits, '-'
    const QString origin = jsonText(QJsonArray{QString::fromStdString(m_platform.text())});  // ["..."]

    QFile channelLibrary(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    channelLibrary.open(QIODevice::ReadOnly);
    const QString hook = resourceText("scripts/capture_hook.js") + QLatin1Char('(') + jsonText(patterns)
                         + QLatin1String(", ") + eventName + QLatin1String(");");
    const QString relay = QString::fromUtf8(channelLibrary.readAll()) + QLatin1Char('\n')
                          + resourceText("scripts/capture_relay.js") + QLatin1Char('(') + eventName
                          + QLatin1String(", ") + origin.mid(1, origin.size() - 2) + QLatin1String(");");

    QWebEngineScriptCollection* scripts = m_profile->scripts();
    for (const QString& name : {kCaptureHookName, kCaptureRelayName}) {
        for (const QWebEngineScript& old : scripts->find(name))
            scripts->remove(old);
    }
    scripts->insert(documentCreationScript(kCaptureHookName, QWebEngineScript::MainWorld, hook));
    scripts->insert(documentCreationScript(kCaptureRelayName, QWebEngineScript::ApplicationWorld, relay));
}

} // namespace korvane
