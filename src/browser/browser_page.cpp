/*
 * Hands each script alert of a view to an optional filter before the engine may show it, and turns
 * base64 bodies arriving over the view's channel into captures stored under the receiver's own
 * view.
 */
#include "browser/browser_page.h"

#include "browser/capture_store.h"
#include "platform/qt_text.h"

namespace korvane {

BrowserPage::BrowserPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) { }

void BrowserPage::javaScriptAlert(const QUrl& securityOrigin, const QString& message)
{
    // Without a filter every alert is shown.
    if (m_alertFilter && m_alertFilter(message))
        return;
    QWebEnginePage::javaScriptAlert(securityOrigin, message);
}

CaptureReceiver::CaptureReceiver(BrowserHandle browser, CaptureStore& store, QObject* parent)
    : QObject(parent), m_browser(browser), m_store(store)
{
}

void CaptureReceiver::capture(const QString& address, const QString& body)
{
    // toLatin1 is enough because base64 text is plain ASCII.
    const QByteArray bytes = QByteArray::fromBase64(body.toLatin1());
    m_store.store(m_browser, gbkText(address), bytes.toStdString());
}

} // namespace korvane
