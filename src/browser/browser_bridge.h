#pragma once

#include "core/app_state.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The two page hosts of the browser window: the chat view's and the back office's.
enum class BrowserHost { Chat, BackOffice };

// The embedded browser as the rest of the system sees it: views known by their BrowserHandle
// (our own 32-bit number, never 0), addresses, scripts, input and captured responses. Texts
// are GBK. Every function may be called from any thread; the implementation does the work on
// the user-interface thread. A call about a handle that names no view does nothing and gives
// an empty result.
class BrowserBridge
{
public:
    virtual ~BrowserBridge() = default;

    // Creates a view filling the host and opens the address; the view reports itself as
    // created (BrowserEventHandler) before this returns. Returns its handle, 0 when none was made.
    virtual BrowserHandle createBrowser(const std::string& address, BrowserHost host) = 0;
    virtual int browserCount() const = 0;

    // Main frame: load an address, run a script (no result), the current address.
    virtual void loadUrl(BrowserHandle browser, const std::string& address) = 0;
    virtual void executeJavaScript(BrowserHandle browser, const std::string& script) = 0;
    virtual std::string currentUrl(BrowserHandle browser) = 0;

    virtual bool canGoBack(BrowserHandle browser) = 0;
    virtual bool canGoForward(BrowserHandle browser) = 0;
    virtual void goBack(BrowserHandle browser) = 0;
    virtual void goForward(BrowserHandle browser) = 0;
    virtual void reloadIgnoreCache(BrowserHandle browser) = 0;
    // A load of the main frame is under way (the address is still the one shown before it).
    virtual bool isLoading(BrowserHandle browser) = 0;
    // The number of the document the view's main frame shows: every document the view loads (a
    // reload too) has a number of its own, so a caller can tell whether what it did in the page
    // went into the page it sees now. Asks the page after every script asked for before, for
    // worker threads like pageSource; 0 when it cannot be told (no view, not a page of the
    // platform, no answer within the time-out).
    virtual std::uint64_t loadGeneration(BrowserHandle browser, std::chrono::milliseconds timeout) = 0;

    // A single left click at a point in page coordinates (CSS pixels of the viewport).
    virtual void leftClick(BrowserHandle browser, int x, int y) = 0;
    // Gives the view the keyboard focus.
    virtual void focus(BrowserHandle browser) = 0;
    // Types the characters of the text into the focused element, one committed character at a time.
    virtual void typeText(BrowserHandle browser, const std::string& text) = 0;
    // Whether the view has the widget that takes typed input (its render widget exists).
    virtual bool canTakeInput(BrowserHandle browser) = 0;
    // Enter as a key press. The page's keyboard watch sees it like a person's key; the events
    // hear of it first (BrowserEvents::onOwnKeyPress), so that it is never taken for the merchant's.
    virtual void pressEnter(BrowserHandle browser) = 0;

    // The main frame's page source as GBK (characters GBK cannot hold become '?'), or nothing
    // when it did not arrive within the time-out. Meant for worker threads: the caller waits,
    // the user-interface thread does not. On the user-interface thread it cannot wait and
    // returns nothing at once. An answer belongs to its own request: one that comes after its
    // request gave up is dropped, never handed to a later request. The source shows what every
    // script run in the view before the request did.
    virtual std::optional<std::string> pageSource(BrowserHandle browser,
                                                  std::chrono::milliseconds timeout) = 0;
    // Runs a script in the main frame, after every script asked for before it, and hands back
    // the value it ends with as text (GBK): a string as it is, another value as its text,
    // undefined and null as the empty text; nothing when it did not answer within the time-out.
    // For worker threads, like pageSource, and its answer belongs to its own request the same way.
    virtual std::optional<std::string> scriptResult(BrowserHandle browser, const std::string& script,
                                                    std::chrono::milliseconds timeout) = 0;

    // Resource monitor: watch the responses whose address matches the pattern ("*" matches any
    // run of characters; the whole address must match), in every view, from the next document
    // on. Only a whole answer counts: one to a GET or POST, with a 2xx status, read as the
    // platform sent it (UTF-8, never a decoding the page chose) and holding what the platform's
    // answer holds (isWholeAnswer); anything else never replaces what was captured before.
    // capturedData: the body of the last such response in the page load (document) the view
    // shows now, byte for byte; empty when that load has captured none yet, and when the view's
    // page cannot tell which load it is (as loadGeneration: asked for workers, with a time-out).
    // What an earlier page load captured never counts for the next one.
    virtual void addResourceTarget(const std::string& pattern) = 0;
    virtual std::string capturedData(BrowserHandle browser, const std::string& pattern) = 0;
};

} // namespace korvane
