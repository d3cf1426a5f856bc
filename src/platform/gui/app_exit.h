#pragma once

#include <functional>

namespace korvane {

// Ends the program cleanly: the event loop returns with the code, so every destructor runs and
// every worker is stopped and joined. Tests replace the handler so that the test process goes on.
void requestApplicationExit(int code = 0);

using ExitHandler = std::function<void(int code)>;
// A null handler restores QCoreApplication::exit.
void setExitHandlerForTesting(ExitHandler handler);

} // namespace korvane
