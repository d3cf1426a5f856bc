#pragma once

#include "core/app_state.h"

#include <string>

namespace korvane {

class BrowserBridge;

// The platform's own API responses as they pass through the embedded browser: the browser
// window registers patterns once, the shop watcher reads the captured bodies. The capturing is
// the bridge's; this class only forwards. Patterns are GBK texts in which "*" matches any run
// of characters.
class ResourceMonitor final
{
public:
    explicit ResourceMonitor(BrowserBridge& bridge);

    void addTarget(const std::string& pattern);
    // The raw body (bytes, no text conversion) captured for the pattern by the page load the
    // view shows now; empty when that load captured nothing yet, the pattern was never added or
    // the view is unknown.
    std::string capturedData(BrowserHandle browser, const std::string& pattern) const;

private:
    BrowserBridge& m_bridge;
};

} // namespace korvane
