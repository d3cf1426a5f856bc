/*
 * Matches response addresses against watched wildcard patterns and keeps, per view and per page
 * load, the last body each pattern accepted. store copies the pattern list under the mutex, runs
 * the matches and the answer check without it, then locks again to file the body; data reads under
 * the same mutex. Each view holds at most kDocumentsKept page loads, and the oldest goes first.
 */
#include "browser/capture_store.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace korvane {

bool wildcardMatch(std::string_view pattern, std::string_view text)
{
    // Greedy walk with one back-tracking point: the last '*' seen and where its run ended.
    size_t p = 0;
    size_t t = 0;
    size_t starAt = std::string_view::npos;
    size_t runEnd = 0;
    // Example: "a*c" against "abbc": 'a' matches, '*' is saved with runEnd 1, 'b' fails against
    // 'c' twice and each time the star takes one more byte, then 'c' matches and the whole text is
    // consumed.
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            runEnd = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starAt != std::string_view::npos) {
            // A mismatch after a star retries just past the star with the star's run one byte
            // longer.
            p = starAt + 1;
            t = ++runEnd;
        } else {
            return false;
        }
    }
    // Trailing stars match nothing, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool isPlatformCapture(std::string_view pageAddress, std::string_view responseAddress, const WebOrigin& platform)
{
    return hasOrigin(pageAddress, platform) && hasOrigin(responseAddress, platform);
}

CaptureStore::CaptureStore(AnswerCheck check) : m_check(std::move(check)) { }

bool CaptureStore::addPattern(const std::string& pattern)
{
    std::lock_guard lock(m_mutex);
    if (std::find(m_patterns.begin(), m_patterns.end(), pattern) != m_patterns.end())
        return false;
    m_patterns.push_back(pattern);
    return true;
}

std::vector<std::string> CaptureStore::patterns() const
{
    std::lock_guard lock(m_mutex);
    return m_patterns;
}

int CaptureStore::store(BrowserHandle browser, std::uint64_t document, std::string_view address,
                        const std::string& body)
{
    // The bodies are looked at without the lock: the patterns are only ever added to.
    std::vector<std::string> taken;
    for (const std::string& pattern : patterns()) {
        // The check runs once per matching pattern, with that pattern, so one body may be taken by
        // some patterns and refused by others.
        if (wildcardMatch(pattern, address) && (m_check ? m_check(pattern, body) : !body.empty()))
            taken.push_back(pattern);
    }
    if (taken.empty())
        return 0;

    std::lock_guard lock(m_mutex);
    // operator[] makes an empty list for a view's first store.
    std::deque<DocumentCaptures>& loads = m_views[browser];
    auto it = std::find_if(loads.begin(), loads.end(),
                           [&](const DocumentCaptures& load) { return load.document == document; });
    if (it == loads.end()) {
        // The load dropped is the one whose first stored body came earliest; storing into a kept
        // load again does not move it.
        if (loads.size() == kDocumentsKept)
            loads.pop_front();
        loads.push_back(DocumentCaptures{document, {}});
        it = std::prev(loads.end());
    }
    for (const std::string& pattern : taken)
        it->bodies[pattern] = body;
    return static_cast<int>(taken.size());
}

std::string CaptureStore::data(BrowserHandle browser, std::uint64_t document, const std::string& pattern) const
{
    std::lock_guard lock(m_mutex);
    const auto view = m_views.find(browser);
    if (view == m_views.end())
        return {};
    for (const DocumentCaptures& load : view->second) {
        if (load.document == document) {
            const auto body = load.bodies.find(pattern);
            return body == load.bodies.end() ? std::string{} : body->second;
        }
    }
    return {};
}

} // namespace korvane
