#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace httplib {
class Server;
}

namespace korvane {

class SimulatorState;

// What the control API does beyond the state: the address the simulator serves on, and an
// outage of the network for a while (PlatformSimulator::goOfflineFor).
struct SimulatorHooks {
    std::function<std::string()> baseUrl;
    std::function<void(std::chrono::milliseconds)> goOfflineFor;
};

// Registers every address the simulator serves: the pages, the three API responses, the
// addresses the chat page itself calls (/sim/page/...) and the control API (/sim/control/...).
void installSimulatorRoutes(httplib::Server& server, SimulatorState& state, SimulatorHooks hooks);

} // namespace korvane
