#pragma once

#include "common/web_origin.h"
#include "core/app_state.h"

#include <QObject>
#include <QWebEnginePage>

#include <functional>

namespace korvane {

class CaptureStore;

// The page of one view. Its script alerts go to a filter first, with the origin of the frame
// that raised them: a consumed alert is never shown; any other is shown as the engine shows
// alerts.
class BrowserPage final : public QWebEnginePage
{
    Q_OBJECT
public:
    using AlertFilter = std::function<bool(const QUrl& frameOrigin, const QString& message)>;

    BrowserPage(QWebEngineProfile* profile, QObject* parent);
    void setAlertFilter(AlertFilter filter) { m_alertFilter = std::move(filter); }

protected:
    void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;

private:
    AlertFilter m_alertFilter;
};

// The web channel object of one view's application world: the capture relay hands it the
// watched response bodies, which it stores for its own view and the page load they came from.
// The view is known from the channel the call came through, never from what the page says,
// and the page load from the relay's world, which the page cannot reach; a body is kept only
// while that view shows a page of the platform's origin and when the response is of that origin.
class CaptureReceiver final : public QObject
{
    Q_OBJECT
public:
    CaptureReceiver(BrowserHandle browser, CaptureStore& store, QWebEnginePage& page, WebOrigin platform);

    // document: the number of the page load (as loadGeneration reads it); address: the
    // response's address; body: its bytes in base64.
    Q_INVOKABLE void capture(const QString& document, const QString& address, const QString& body);

private:
    BrowserHandle m_browser;
    CaptureStore& m_store;
    QWebEnginePage& m_page;
    const WebOrigin m_platform;
};

} // namespace korvane
