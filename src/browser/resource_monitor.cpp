/*
 * Passes patterns and capture reads straight to the bridge it holds by reference, which must
 * outlive the monitor.
 */
#include "browser/resource_monitor.h"

#include "browser/browser_bridge.h"

namespace korvane {

ResourceMonitor::ResourceMonitor(BrowserBridge& bridge) : m_bridge(bridge) { }

void ResourceMonitor::addTarget(const std::string& pattern)
{
    m_bridge.addResourceTarget(pattern);
}

std::string ResourceMonitor::capturedData(BrowserHandle browser, const std::string& pattern) const
{
    return m_bridge.capturedData(browser, pattern);
}

} // namespace korvane
