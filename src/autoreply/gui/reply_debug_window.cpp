/*
 * Builds the auto-reply debugging window from its skinned form and gives its web view a page in a
 * profile of its own. Each message typed into the input box becomes chat bubbles on that page.
 * create centres the window and requests data/test.html; loadFinished then records whether the
 * page loaded, and showDebugBubble drops bubbles until it has. sendDebugMessage reads and clears
 * the input, runs runReplyTrial against the rules and settings, and hands each bubble to
 * showDebugBubble. An event filter on the window relays resizes to the layout code and turns the
 * first close into the closed signal.
 */
#include "autoreply/gui/reply_debug_window.h"

#include "autoreply/reply_debug_logic.h"
#include "core/app_state.h"
#include "core/builtin_resources.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/skinned_window.h"
#include "platform/gui/window_kit.h"
#include "platform/gui/window_shadow.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace korvane {

namespace {

// Below the input row, and the part of the window that is not the view (title bar, shop name,
// input row).
constexpr int kInputBottomMargin = 9;
// For example, a window 600 pixels high gives the view 432.
constexpr int kNonViewHeight = 168;
// The title-bar button number, as titleButtonClicked reports it, that closes the window.
constexpr int kCloseButton = 2;

// Reads the picture for an emoji number as raw bytes. A file that cannot be opened gives the empty
// string.
std::string builtinEmojiPicture(int number)
{
    QFile file(QString::fromStdString(emojiPicturePath(number)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace

ReplyDebugWindow::ReplyDebugWindow(const AppState& state, RuleDatabase& rules, RandomSource& random)
    : m_state(state), m_rules(rules), m_random(random), m_settings(state), m_profile(std::make_unique<QWebEngineProfile>())
{
    m_window = loadSkinnedWindow(QStringLiteral(":/ui/reply_debug_window.ui"), QStringLiteral("窗口EX_自动回复调试"));
    m_view = findUnit<QWebEngineView>(m_window, QStringLiteral("CEF视图_浏览器"));
    m_shopLabel = findUnit<QLabel>(m_window, QStringLiteral("标签EX_店铺名称"));
    m_shopLabel->setTextFormat(Qt::PlainText);  // the platform's shop name
    m_input = findUnit<QLineEdit>(m_window, QStringLiteral("编辑框EX_输入框"));
    m_sendButton = findUnit<QPushButton>(m_window, QStringLiteral("按钮EX_发送"));

    // The view's page lives in this window's own profile, never in the chat views' one.
    auto* page = new QWebEnginePage(m_profile.get(), m_view);
    m_view->setPage(page);
    // Each finished load overwrites the flag with its result, so a failed reload stops bubbles
    // again.
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) { m_pageLoaded = ok; });

    connect(m_sendButton, &QAbstractButton::clicked, this, &ReplyDebugWindow::sendDebugMessage);
    connect(m_input, &QLineEdit::returnPressed, this, &ReplyDebugWindow::sendDebugMessage);
    // Only kCloseButton is handled here; other title buttons do nothing.
    connect(m_window, &SkinnedWindow::titleButtonClicked, this, [this](int number) {
        if (number == kCloseButton)
            m_window->close();
    });
    // Without this filter, Resize and Close on the window would reach neither the layout code nor
    // the closed signal.
    m_window->installEventFilter(this);
}

ReplyDebugWindow::~ReplyDebugWindow()
{
    // The window, with its view and page, is deleted here in the body, so it is gone before
    // m_profile is destroyed with the members.
    delete m_window;
}

void ReplyDebugWindow::create()
{
    attachWindowShadow(m_window, QColor(0x60, 0x60, 0x60), 5);
    // With no primary screen, the window keeps its position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    loadDebugPage();
    m_shopLabel->setText(qtText(m_state.shopName.get()));
}

void ReplyDebugWindow::loadDebugPage()
{
    const std::filesystem::path page = m_state.programDir.get() / "data" / "test.html";
    m_view->setUrl(QUrl::fromLocalFile(qtPath(page)));
}

void ReplyDebugWindow::sendDebugMessage()
{
    // The text is converted to GBK before the trial. The box is cleared even when the message
    // turns out empty.
    const std::string message = gbkText(m_input->text());
    m_input->clear();
    if (message.empty()) {
        showMessage(m_window, QStringLiteral("请输入消息内容"));
        return;
    }
    for (const DebugBubble& bubble : runReplyTrial(message, m_rules, m_settings, m_random))
        showDebugBubble(bubble);
}

void ReplyDebugWindow::showDebugBubble(const DebugBubble& bubble)
{
    // Until the page has loaded there is nothing to add the bubble to: it is dropped.
    if (!m_pageLoaded)
        return;
    QWebEnginePage* page = m_view->page();
    page->runJavaScript(qtText(debugBubbleScript(bubble, builtinEmojiPicture)));
    // A second script, run after the bubble's, scrolls the page to its end.
    page->runJavaScript(QString::fromLatin1(kDebugPageBottomScript.data(), kDebugPageBottomScript.size()));
}

void ReplyDebugWindow::onDebugWindowResized()
{
    const int height = m_window->height();
    // For example, a window 600 high with a 24-high input puts the input and button at 567.
    const int inputTop = height - m_input->height() - kInputBottomMargin;
    m_input->move(m_input->x(), inputTop);
    m_sendButton->move(m_sendButton->x(), inputTop);
    // qMax keeps the height at 0 in a window shorter than 168 pixels.
    m_view->resize(m_view->width(), qMax(0, height - kNonViewHeight));
}

bool ReplyDebugWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Resize) {
            onDebugWindowResized();
        } else if (event->type() == QEvent::Close && !m_closed) {
            // m_closed makes closed fire only once, even if more Close events arrive.
            m_closed = true;
            Q_EMIT closed();
        }
    }
    // Events are passed on unchanged; the filter only watches them.
    return QObject::eventFilter(watched, event);
}

} // namespace korvane
