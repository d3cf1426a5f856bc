#pragma once

#include "common/web_origin.h"
#include "core/app_state.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// True when the pattern matches the whole text; "*" matches any run of bytes (also none),
// every other byte only itself, with case. A GBK trail byte is never '*', so bytes will do.
bool wildcardMatch(std::string_view pattern, std::string_view text);

// A captured response counts only when the page it came from (the view's current page) and the
// response itself are both of the platform's origin: a page elsewhere, or a response from
// elsewhere (another site, data:, file:), says nothing about who is signed in to the platform.
bool isPlatformCapture(std::string_view pageAddress, std::string_view responseAddress, const WebOrigin& platform);

// Whether a body may be kept as the captured answer of a pattern. A body it refuses never
// replaces the one kept before.
using AnswerCheck = std::function<bool(const std::string& pattern, std::string_view body)>;

// The watched response patterns and, per view, page load (document) and pattern, the body of
// the last response whose address matched and whose body the answer check took (without a
// check: any body that is not empty). A page load's captures count for that load only: the
// reader names the document it asks about. Of each view the captures of the last few page loads
// are kept. Safe to use from any thread: the browser adapter stores on the user-interface
// thread, the shop watcher and the chat-page check read on their own.
class CaptureStore final
{
public:
    // The page loads of one view whose captures are kept, the latest ones that stored a body.
    static constexpr std::size_t kDocumentsKept = 4;

    explicit CaptureStore(AnswerCheck check = {});

    // Adds a pattern; false when it was already watched (nothing changes then).
    bool addPattern(const std::string& pattern);
    std::vector<std::string> patterns() const;

    // A response seen in a page load of a view: its body becomes the captured data of every
    // watched pattern its address matches and whose answer check takes it. Returns the number
    // of such patterns.
    int store(BrowserHandle browser, std::uint64_t document, std::string_view address, const std::string& body);

    // The body last stored for the pattern in that page load of the view; empty when none.
    std::string data(BrowserHandle browser, std::uint64_t document, const std::string& pattern) const;

private:
    struct DocumentCaptures {
        std::uint64_t document = 0;
        std::map<std::string, std::string> bodies;  // by pattern
    };

    const AnswerCheck m_check;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_patterns;
    std::map<BrowserHandle, std::deque<DocumentCaptures>> m_views;  // oldest page load first
};

} // namespace korvane
