#pragma once

#include <chrono>
#include <stop_token>

namespace korvane {

// The unit of a wait: 0 milliseconds, 1 seconds, 2 minutes.
enum class WaitUnit { Milliseconds = 0, Seconds = 1, Minutes = 2 };

// amount x 1, 1000 or 60000 milliseconds; a negative amount gives 0.
std::chrono::milliseconds waitDuration(long long amount, WaitUnit unit);

// The waits of the workers (update check, shop watcher, page poller, auto-refresh). The
// thread sleeps; nothing is pumped, since workers own no window. A stop request ends the wait
// early, so the program can end without waiting out a minute tick. Never call it on the
// user-interface thread: it would freeze the windows (handlers there use timers instead).
// Returns true when the whole time passed, false when the wait ended on a stop request.
bool waitPumpingEvents(std::stop_token stop, long long amount, WaitUnit unit);
bool sleepInterruptibly(std::stop_token stop, std::chrono::milliseconds duration);

} // namespace korvane
