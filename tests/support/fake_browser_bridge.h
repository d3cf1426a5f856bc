#pragma once

#include "browser/browser_bridge.h"
#include "browser/capture_store.h"
#include "browser/shop_watcher.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::fakes {

// A browser bridge for logic tests: views are numbers, every call is recorded as a line
// ("load 1 https://...", "script 1 ...", "eval 1 ...", "click 1 20 275", "type 1 ...",
// "enter 1", ...), page sources, script results and history states are set by the test,
// captures go through a real CaptureStore with the program's answer check and belong to the
// view's load generation at the time they are stored, as the program's do.
class FakeBrowserBridge final : public BrowserBridge
{
public:
    // The captures as a test hands them over: to the page load a view shows now.
    class Captures
    {
    public:
        explicit Captures(FakeBrowserBridge& bridge) : m_bridge(bridge) { }
        int store(BrowserHandle b, std::string_view address, const std::string& body)
        {
            return m_bridge.m_captures.store(b, m_bridge.loadGeneration(b, {}), address, body);
        }

    private:
        FakeBrowserBridge& m_bridge;
    };

    BrowserHandle createBrowser(const std::string& address, BrowserHost host) override
    {
        std::lock_guard lock(m_mutex);
        const auto handle = static_cast<BrowserHandle>(100 + m_views.size() + 1);
        m_views.push_back(View{handle, host, address, std::nullopt});
        m_calls.push_back("create " + std::to_string(handle) + " " + address);
        return handle;
    }
    int browserCount() const override
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_views.size());
    }
    void loadUrl(BrowserHandle b, const std::string& address) override
    {
        record("load", b, address);
        if (View* view = find(b))
            view->address = address;
    }
    void executeJavaScript(BrowserHandle b, const std::string& script) override { record("script", b, script); }
    std::string currentUrl(BrowserHandle b) override
    {
        std::lock_guard lock(m_mutex);
        const View* view = find(b);
        return view ? view->address : std::string{};
    }
    bool canGoBack(BrowserHandle b) override
    {
        std::lock_guard lock(m_mutex);
        const View* view = find(b);
        return view && view->canGoBack;
    }
    bool canGoForward(BrowserHandle b) override
    {
        std::lock_guard lock(m_mutex);
        const View* view = find(b);
        return view && view->canGoForward;
    }
    void goBack(BrowserHandle b) override { record("back", b); }
    void goForward(BrowserHandle b) override { record("forward", b); }
    void reloadIgnoreCache(BrowserHandle b) override { record("reload", b); }
    bool isLoading(BrowserHandle b) override
    {
        std::lock_guard lock(m_mutex);
        const View* view = find(b);
        return view && view->loading;
    }
    std::uint64_t loadGeneration(BrowserHandle b, std::chrono::milliseconds) override
    {
        std::lock_guard lock(m_mutex);
        const View* view = find(b);
        return view ? view->loadGeneration : 0;
    }
    void leftClick(BrowserHandle b, int x, int y) override
    {
        record("click", b, std::to_string(x) + " " + std::to_string(y));
    }
    void focus(BrowserHandle b) override { record("focus", b); }
    void typeText(BrowserHandle b, const std::string& text) override { record("type", b, text); }
    bool canTakeInput(BrowserHandle b) override
    {
        std::lock_guard lock(m_mutex);
        const View* view = find(b);
        return view && view->takesInput;
    }
    void pressEnter(BrowserHandle b) override { record("enter", b); }
    std::optional<std::string> pageSource(BrowserHandle b, std::chrono::milliseconds) override
    {
        record("source", b);
        std::lock_guard lock(m_mutex);
        View* view = find(b);
        if (!view)
            return std::nullopt;
        if (!view->answers.empty()) {
            std::optional<std::string> answer = std::move(view->answers.front());
            view->answers.pop_front();
            return answer;
        }
        return view->source;
    }
    std::optional<std::string> scriptResult(BrowserHandle b, const std::string& script,
                                            std::chrono::milliseconds) override
    {
        record("eval", b, script);
        std::lock_guard lock(m_mutex);
        View* view = find(b);
        if (!view)
            return std::nullopt;
        const auto it = view->results.find(script);
        if (it != view->results.end())
            return it->second;
        for (auto it = view->resultsByPart.rbegin(); it != view->resultsByPart.rend(); ++it) {
            if (script.find(it->first) != std::string::npos)
                return it->second;
        }
        return std::optional<std::string>("");
    }
    void addResourceTarget(const std::string& pattern) override { m_captures.addPattern(pattern); }
    std::string capturedData(BrowserHandle b, const std::string& pattern) override
    {
        return m_captures.data(b, loadGeneration(b, {}), pattern);
    }

    // Test controls.
    void setPageSource(BrowserHandle b, std::optional<std::string> source)
    {
        std::lock_guard lock(m_mutex);
        if (View* view = find(b))
            view->source = std::move(source);
    }
    // Answers for the next requests, one each, before the view's page source is given again;
    // nothing stands for an answer that came too late (the request gave up, the answer is dropped).
    void queuePageSources(BrowserHandle b, std::vector<std::optional<std::string>> answers)
    {
        std::lock_guard lock(m_mutex);
        if (View* view = find(b))
            view->answers.insert(view->answers.end(), answers.begin(), answers.end());
    }
    // What the script gives back from now on (nothing: it does not answer in time); a script
    // without a result set gives the empty text.
    void setScriptResult(BrowserHandle b, const std::string& script, std::optional<std::string> result)
    {
        std::lock_guard lock(m_mutex);
        if (View* view = find(b))
            view->results[script] = std::move(result);
    }
    // What every script that holds the text gives back from now on, unless a result is set for
    // the script itself (of several parts it holds, the one first set last; a part set again
    // keeps its place).
    void setScriptResultContaining(BrowserHandle b, const std::string& part, std::optional<std::string> result)
    {
        std::lock_guard lock(m_mutex);
        View* view = find(b);
        if (!view)
            return;
        for (auto& [known, knownResult] : view->resultsByPart) {
            if (known == part) {
                knownResult = std::move(result);
                return;
            }
        }
        view->resultsByPart.emplace_back(part, std::move(result));
    }
    // A load of the view's main frame starts (or ends): its load generation changes.
    void changeLoadGeneration(BrowserHandle b)
    {
        std::lock_guard lock(m_mutex);
        if (View* view = find(b))
            ++view->loadGeneration;
    }
    // Called with each call's line once it is recorded (on the caller's thread, no lock held):
    // the test makes the page change at that moment.
    void setCallHook(std::function<void(const std::string& call)> hook)
    {
        std::lock_guard lock(m_mutex);
        m_callHook = std::move(hook);
    }
    void setLoading(BrowserHandle b, bool loading)
    {
        std::lock_guard lock(m_mutex);
        if (View* view = find(b))
            view->loading = loading;
    }
    void setTakesInput(BrowserHandle b, bool takesInput)
    {
        std::lock_guard lock(m_mutex);
        if (View* view = find(b))
            view->takesInput = takesInput;
    }
    void setHistory(BrowserHandle b, bool back, bool forward)
    {
        std::lock_guard lock(m_mutex);
        if (View* view = find(b)) {
            view->canGoBack = back;
            view->canGoForward = forward;
        }
    }
    Captures captures() { return Captures(*this); }
    std::vector<std::string> calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    void clearCalls()
    {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

private:
    struct View {
        BrowserHandle handle;
        BrowserHost host;
        std::string address;
        std::optional<std::string> source;
        std::deque<std::optional<std::string>> answers{};
        std::map<std::string, std::optional<std::string>> results{};
        std::vector<std::pair<std::string, std::optional<std::string>>> resultsByPart{};
        bool takesInput = true;
        bool loading = false;
        std::uint64_t loadGeneration = 1;
        bool canGoBack = false;
        bool canGoForward = false;
    };
    View* find(BrowserHandle b)
    {
        for (View& view : m_views) {
            if (view.handle == b)
                return &view;
        }
        return nullptr;
    }
    const View* find(BrowserHandle b) const { return const_cast<FakeBrowserBridge*>(this)->find(b); }
    void record(const char* what, BrowserHandle b, const std::string& detail = {})
    {
        std::string line = std::string(what) + " " + std::to_string(b);
        if (!detail.empty())
            line += " " + detail;
        std::function<void(const std::string&)> hook;
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(line);
            hook = m_callHook;
        }
        if (hook)
            hook(line);
    }

    mutable std::mutex m_mutex;
    std::vector<View> m_views;
    std::vector<std::string> m_calls;
    std::function<void(const std::string&)> m_callHook;
    CaptureStore m_captures{isWholeAnswer};
};

} // namespace korvane::fakes
