#include "platform-sim/platform_simulator.h"

#include "platform-sim/simulator_routes.h"
#include "platform-sim/simulator_state.h"

#include <httplib.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

namespace korvane {

namespace {

constexpr std::array<std::string_view, 3> kApiPaths = {
    "/janus/api/new/userinfo", "/earth/api/mallInfo/commonMallInfo", "/chats/getToken"};

// Chromium keeps up to six connections to a host open between requests, each holding a worker
// of the server: enough workers for two views and a test's own client.
constexpr std::size_t kWorkers = 24;
// Idle connections are dropped after this long, which bounds how long stop() waits for them.
constexpr time_t kKeepAliveSeconds = 1;

} // namespace

std::string_view platformApiPath(PlatformApi api)
{
    return kApiPaths[static_cast<std::size_t>(api)];
}

std::optional<PlatformApi> platformApiFromPath(std::string_view path)
{
    for (std::size_t i = 0; i < kApiPaths.size(); ++i) {
        if (kApiPaths[i] == path)
            return static_cast<PlatformApi>(i);
    }
    return std::nullopt;
}

struct PlatformSimulator::Impl {
    SimulatorState state;
    std::mutex lifecycle;  // start() and stop()
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    std::atomic<std::uint16_t> port{0};
};

PlatformSimulator::PlatformSimulator() : m_impl(std::make_unique<Impl>()) { }

PlatformSimulator::~PlatformSimulator()
{
    stop();
}

bool PlatformSimulator::start(std::uint16_t port)
{
    std::lock_guard lock(m_impl->lifecycle);
    if (m_impl->server)
        return false;

    auto server = std::make_unique<httplib::Server>();
    server->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    server->set_keep_alive_timeout(kKeepAliveSeconds);
    server->set_default_headers({{"Cache-Control", "no-store"}});
    // The library's default also sets SO_REUSEPORT, which would let a second server share a port
    // that is in use instead of failing.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    installSimulatorRoutes(*server, m_impl->state, [this] { return baseUrl(); });

    const int bound = port == 0 ? server->bind_to_any_port("127.0.0.1")
                                : (server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0)
        return false;
    m_impl->port = static_cast<std::uint16_t>(bound);

    httplib::Server* running = server.get();
    m_impl->thread = std::thread([running] { running->listen_after_bind(); });
    // stop() only takes effect once the accept loop runs, so wait for it here.
    for (int i = 0; i < 5000 && !running->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_impl->server = std::move(server);
    return true;
}

void PlatformSimulator::stop()
{
    std::lock_guard lock(m_impl->lifecycle);
    if (!m_impl->server)
        return;
    m_impl->server->stop();
    m_impl->thread.join();
    m_impl->server.reset();
    m_impl->port = 0;
}

bool PlatformSimulator::isRunning() const
{
    return m_impl->port != 0;
}

std::uint16_t PlatformSimulator::port() const
{
    return m_impl->port;
}

std::string PlatformSimulator::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_impl->port.load());
}

void PlatformSimulator::signIn(MerchantProfile profile)
{
    m_impl->state.signIn(std::move(profile));
}

bool PlatformSimulator::isSignedIn() const
{
    return m_impl->state.isSignedIn();
}

bool PlatformSimulator::addBuyer(const std::string& buyerId, const std::string& nickname)
{
    return m_impl->state.addBuyer(buyerId, nickname);
}

bool PlatformSimulator::buyerWrites(const std::string& buyerId, const std::string& text, int secondsLeft)
{
    return m_impl->state.buyerWrites(buyerId, text, secondsLeft);
}

void PlatformSimulator::setTodayCount(std::optional<int> count)
{
    m_impl->state.setTodayCount(count);
}

void PlatformSimulator::showError(std::string text)
{
    m_impl->state.showError(std::move(text));
}

void PlatformSimulator::setTodayTabActiveAtStart(bool active)
{
    m_impl->state.setTodayTabActiveAtStart(active);
}

void PlatformSimulator::setApiBody(PlatformApi api, std::string body)
{
    m_impl->state.setApiBody(api, std::move(body));
}

void PlatformSimulator::clearApiBody(PlatformApi api)
{
    m_impl->state.setApiBody(api, std::nullopt);
}

void PlatformSimulator::servePage(const std::string& path, ExtraPage page)
{
    m_impl->state.setExtraPage(path, std::move(page));
}

void PlatformSimulator::removePage(const std::string& path)
{
    m_impl->state.setExtraPage(path, std::nullopt);
}

int PlatformSimulator::chatPageLoads() const
{
    return m_impl->state.chatPageLoads();
}

std::vector<ChatText> PlatformSimulator::replies() const
{
    return m_impl->state.replies();
}

std::vector<ChatText> PlatformSimulator::buyerMessages() const
{
    return m_impl->state.buyerMessages();
}

void PlatformSimulator::setClockForTesting(std::function<std::chrono::steady_clock::time_point()> clock)
{
    m_impl->state.setClock(std::move(clock));
}

} // namespace korvane
