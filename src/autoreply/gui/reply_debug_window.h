#pragma once

#include "core/settings_store.h"

#include <QObject>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QWebEngineProfile;
class QWebEngineView;

namespace korvane {

class AppState;
class RandomSource;
class RuleDatabase;
class SkinnedWindow;
struct DebugBubble;

// ReplyDebugWindow: the auto-reply debugging window, described by
// resources/ui/reply_debug_window.ui. The user types a message as a buyer would; the window
// shows it and the reply the rules give as chat bubbles in its own page, data/test.html beside
// the program. It sends nothing, logs nothing and changes no setting. The page is shown by a
// view of the window's own, in an off-the-record profile of its own, apart from the chat views.
// User-interface thread only.
class ReplyDebugWindow final : public QObject
{
    Q_OBJECT
public:
    // rules: the floating bar's connection on the account's rule database; it must outlive the
    // window, as must random, where the random replies and emoji codes are drawn from.
    ReplyDebugWindow(const AppState& state, RuleDatabase& rules, RandomSource& random);
    ~ReplyDebugWindow() override;
    ReplyDebugWindow(const ReplyDebugWindow&) = delete;
    ReplyDebugWindow& operator=(const ReplyDebugWindow&) = delete;

    // onDebugWindowCreated: the drop shadow, the page requested, the shop name known now. The
    // window is not shown yet.
    void create();
    SkinnedWindow* window() const { return m_window; }
    QWebEngineView* view() const { return m_view; }

    // Whether the page has loaded; bubbles reach it only from then on.
    bool isPageLoaded() const { return m_pageLoaded; }

    // One trial with the input box's text (the 发送 button and Enter in the input box).
    void sendDebugMessage();
    // Adds one bubble to the page and scrolls the page to its end.
    void showDebugBubble(const DebugBubble& bubble);

Q_SIGNALS:
    // The user closed the window, once; a closed window is never shown again.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadDebugPage();
    void onDebugWindowResized();

    const AppState& m_state;
    RuleDatabase& m_rules;
    RandomSource& m_random;
    SettingsStore m_settings;
    // Declared before the window: the view's page goes before its profile.
    std::unique_ptr<QWebEngineProfile> m_profile;
    SkinnedWindow* m_window = nullptr;
    QWebEngineView* m_view = nullptr;
    QLabel* m_shopLabel = nullptr;
    QLineEdit* m_input = nullptr;
    QPushButton* m_sendButton = nullptr;
    bool m_pageLoaded = false;
    bool m_closed = false;
};

} // namespace korvane
