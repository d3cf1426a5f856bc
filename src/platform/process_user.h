#pragma once

namespace korvane {

// Whether the process runs with the rights of the system's administrator (root). Chromium's
// sandbox refuses to start then unless it is switched off.
bool runningAsRoot();

} // namespace korvane
