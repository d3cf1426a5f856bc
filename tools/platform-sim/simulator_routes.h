#pragma once

#include <functional>
#include <string>

namespace httplib {
class Server;
}

namespace korvane {

class SimulatorState;

// Registers every address the simulator serves: the pages, the three API responses, the
// addresses the chat page itself calls (/sim/page/...) and the control API (/sim/control/...).
void installSimulatorRoutes(httplib::Server& server, SimulatorState& state,
                            std::function<std::string()> baseUrl);

} // namespace korvane
