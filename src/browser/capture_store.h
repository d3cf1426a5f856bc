#pragma once

#include "common/web_origin.h"
#include "core/app_state.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

// True when the pattern matches the whole text; "*" matches any run of bytes (also none),
// every other byte only itself, with case. A GBK trail byte is never '*', so bytes will do.
bool wildcardMatch(std::string_view pattern, std::string_view text);

// A captured response counts only when the page it came from (the view's current page) and the
// response itself are both of the platform's origin: a page elsewhere, or a response from
// elsewhere (another site, data:, file:), says nothing about who is signed in to the platform.
bool isPlatformCapture(std::string_view pageAddress, std::string_view responseAddress, const WebOrigin& platform);

// The watched response patterns and, per view and pattern, the body of the last response
// whose address matched. Safe to use from any thread: the browser adapter stores on the
// user-interface thread, the shop watcher reads on its own.
class CaptureStore final
{
public:
    // Adds a pattern; false when it was already watched (nothing changes then).
    bool addPattern(const std::string& pattern);
    std::vector<std::string> patterns() const;

    // A response seen in a view: its body becomes the captured data of every watched pattern
    // its address matches. Returns the number of such patterns.
    int store(BrowserHandle browser, std::string_view address, const std::string& body);

    // The body last stored for the pattern in that view; empty when none.
    std::string data(BrowserHandle browser, const std::string& pattern) const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_patterns;
    std::map<std::pair<BrowserHandle, std::string>, std::string> m_bodies;
};

} // namespace korvane
