#include "browser/capture_store.h"

#include <algorithm>

namespace korvane {

bool wildcardMatch(std::string_view pattern, std::string_view text)
{
    // Greedy walk with one back-tracking point: the last '*' seen and where its run ended.
    size_t p = 0;
    size_t t = 0;
    size_t starAt = std::string_view::npos;
    size_t runEnd = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            runEnd = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            t = ++runEnd;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool isPlatformCapture(std::string_view pageAddress, std::string_view responseAddress, const WebOrigin& platform)
{
    return hasOrigin(pageAddress, platform) && hasOrigin(responseAddress, platform);
}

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

int CaptureStore::store(BrowserHandle browser, std::string_view address, const std::string& body)
{
    std::lock_guard lock(m_mutex);
    int matched = 0;
    for (const std::string& pattern : m_patterns) {
        if (!wildcardMatch(pattern, address))
            continue;
        m_bodies[{browser, pattern}] = body;
        ++matched;
    }
    return matched;
}

std::string CaptureStore::data(BrowserHandle browser, const std::string& pattern) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_bodies.find({browser, pattern});
    return it == m_bodies.end() ? std::string{} : it->second;
}

} // namespace korvane
