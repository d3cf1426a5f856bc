/*
 * Sends each view's script alerts through an optional filter that can swallow them, and stores the
 * response bodies the capture relay posts. CaptureReceiver takes its page as parent, so Qt deletes
 * it along with the page.
 */
#include "browser/gui/browser_page.h"

#include "browser/capture_store.h"
#include "platform/gui/qt_text.h"

namespace korvane {

BrowserPage::BrowserPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) { }

void BrowserPage::javaScriptAlert(const QUrl& securityOrigin, const QString& message)
{
    if (m_alertFilter && m_alertFilter(securityOrigin, message))
        return;
    QWebEnginePage::javaScriptAlert(securityOrigin, message);
}

CaptureReceiver::CaptureReceiver(BrowserHandle browser, CaptureStore& store, QWebEnginePage& page, WebOrigin platform)
    : QObject(&page), m_browser(browser), m_store(store), m_page(page), m_platform(std::move(platform))
{
}

void CaptureReceiver::capture(const QString& document, const QString& address, const QString& body)
{
    bool isNumber = false;
    const std::uint64_t load = document.toULongLong(&isNumber);
    const std::string responseAddress = gbkText(address);
    // A load number that is not a number or is 0, or a page or response outside the platform
    // origin, is dropped before the body is decoded.
    if (!isNumber || load == 0 || !isPlatformCapture(addressText(m_page.url()), responseAddress, m_platform))
        return;
    const QByteArray bytes = QByteArray::fromBase64(body.toLatin1());
    m_store.store(m_browser, load, responseAddress, bytes.toStdString());
}

} // namespace korvane
