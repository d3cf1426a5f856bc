#pragma once

#include "core/app_state.h"

#include <QObject>
#include <QWebEnginePage>

#include <functional>

namespace korvane {

class CaptureStore;

// The page of one view. Its script alerts go to a filter first: a consumed alert is never
// shown; any other is shown as the engine shows alerts.
class BrowserPage final : public QWebEnginePage
{
    Q_OBJECT
public:
    using AlertFilter = std::function<bool(const QString& message)>;

    BrowserPage(QWebEngineProfile* profile, QObject* parent);
    void setAlertFilter(AlertFilter filter) { m_alertFilter = std::move(filter); }

protected:
    void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;

private:
    AlertFilter m_alertFilter;
};

// The web channel object of one view's application world: the capture relay hands it the
// watched response bodies, which it stores for its own view. The view is known from the
// channel the call came through, never from what the page says.
class CaptureReceiver final : public QObject
{
    Q_OBJECT
public:
    CaptureReceiver(BrowserHandle browser, CaptureStore& store, QObject* parent);

    // address: the response's address; body: its bytes in base64.
    Q_INVOKABLE void capture(const QString& address, const QString& body);

private:
    BrowserHandle m_browser;
    CaptureStore& m_store;
};

} // namespace korvane
