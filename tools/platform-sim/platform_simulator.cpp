#include "platform-sim/platform_simulator.h"

#include "platform-sim/simulator_routes.h"
#include "platform-sim/simulator_state.h"

#include <httplib.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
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
// How long an outage asked for waits before the port closes, so that the asking call is answered.
constexpr std::chrono::milliseconds kOutageAnswerTime{100};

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
    std::mutex lifecycle;  // start(), stop() and going offline or online
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    std::atomic<std::uint16_t> port{0};
    std::atomic<bool> offline{false};
    // goOfflineFor's outages: one thread, started on the first, takes the simulator offline
    // from outageStart to outageEnd (a later call moves both) and back online.
    std::mutex outageMutex;
    std::condition_variable_any outageChanged;
    std::optional<std::chrono::steady_clock::time_point> outageStart;
    std::chrono::steady_clock::time_point outageEnd;
    std::jthread outage;

    // Listens on the port (0: a free one) with every route; lifecycle held. The bound port, or 0.
    std::uint16_t listen(std::uint16_t wanted, PlatformSimulator& owner);
    // Stops listening and joins the server's thread; lifecycle held.
    void stopListening();
    // The outage thread; the lock is outageMutex's.
    void runOutages(std::stop_token stop, PlatformSimulator& owner);
};

std::uint16_t PlatformSimulator::Impl::listen(std::uint16_t wanted, PlatformSimulator& owner)
{
    auto created = std::make_unique<httplib::Server>();
    created->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    created->set_keep_alive_timeout(kKeepAliveSeconds);
    created->set_default_headers({{"Cache-Control", "no-store"}});
    // The library's default also sets SO_REUSEPORT, which would let a second server share a port
    // that is in use instead of failing.
    created->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    installSimulatorRoutes(*created, state,
                           {[&owner] { return owner.baseUrl(); },
                            [&owner](std::chrono::milliseconds duration) { owner.goOfflineFor(duration); }});

    const int bound = wanted == 0 ? created->bind_to_any_port("127.0.0.1")
                                  : (created->bind_to_port("127.0.0.1", wanted) ? wanted : -1);
    if (bound <= 0)
        return 0;
    httplib::Server* running = created.get();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread = std::thread([running, ended] {
        running->listen_after_bind();
        *ended = true;
    });
    // stop() only takes effect once the accept loop runs, so wait for it here (however long a
    // busy machine takes to start the thread), or for the loop's end when it cannot run.
    while (!running->is_running() && !*ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server = std::move(created);
    return static_cast<std::uint16_t>(bound);
}

void PlatformSimulator::Impl::stopListening()
{
    if (!server)
        return;
    // Answers held back by a delay would keep the server's workers, which stop() waits for.
    state.releaseApiWaits();
    server->stop();
    thread.join();
    server.reset();
}

void PlatformSimulator::Impl::runOutages(std::stop_token stop, PlatformSimulator& owner)
{
    const auto never = [] { return false; };
    std::unique_lock lock(outageMutex);
    while (outageChanged.wait(lock, stop, [&] { return outageStart.has_value(); })) {
        // The call that asked for the outage is answered before the port closes.
        const auto start = *outageStart;
        outageChanged.wait_until(lock, stop, start, never);
        if (stop.stop_requested())
            return;
        lock.unlock();
        owner.setOffline(true);
        lock.lock();
        while (std::chrono::steady_clock::now() < outageEnd) {
            outageChanged.wait_until(lock, stop, outageEnd, never);
            if (stop.stop_requested())
                return;
        }
        outageStart.reset();
        lock.unlock();
        owner.setOffline(false);
        lock.lock();
    }
}

PlatformSimulator::PlatformSimulator() : m_impl(std::make_unique<Impl>()) { }

PlatformSimulator::~PlatformSimulator()
{
    stop();
}

bool PlatformSimulator::start(std::uint16_t port)
{
    std::lock_guard lock(m_impl->lifecycle);
    if (m_impl->server || m_impl->offline)
        return false;
    const std::uint16_t bound = m_impl->listen(port, *this);
    if (bound == 0)
        return false;
    m_impl->port = bound;
    return true;
}

void PlatformSimulator::stop()
{
    // The outage thread goes first: it takes the lifecycle lock itself. Nothing it waits for
    // waits for it.
    std::jthread outage;
    {
        std::lock_guard lock(m_impl->outageMutex);
        outage = std::move(m_impl->outage);
        m_impl->outageStart.reset();
    }
    outage = {};
    std::lock_guard lock(m_impl->lifecycle);
    m_impl->stopListening();
    m_impl->offline = false;
    m_impl->port = 0;
}

bool PlatformSimulator::isRunning() const
{
    return m_impl->port != 0 && !m_impl->offline;
}

std::uint16_t PlatformSimulator::port() const
{
    return m_impl->port;
}

std::string PlatformSimulator::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_impl->port.load());
}

bool PlatformSimulator::setOffline(bool offline)
{
    std::lock_guard lock(m_impl->lifecycle);
    if (m_impl->port == 0)
        return false;
    if (offline) {
        m_impl->stopListening();
        m_impl->offline = true;
        return true;
    }
    if (!m_impl->offline)
        return true;
    if (m_impl->listen(m_impl->port, *this) == 0)
        return false;
    m_impl->offline = false;
    return true;
}

bool PlatformSimulator::isOffline() const
{
    return m_impl->offline;
}

void PlatformSimulator::goOfflineFor(std::chrono::milliseconds duration)
{
    // Never waits: a control call on one of the server's own workers asks for it.
    std::lock_guard lock(m_impl->outageMutex);
    const auto start = std::chrono::steady_clock::now() + kOutageAnswerTime;
    m_impl->outageStart = start;
    m_impl->outageEnd = start + duration;
    if (!m_impl->outage.joinable())
        m_impl->outage = std::jthread([this](std::stop_token stop) { m_impl->runOutages(stop, *this); });
    m_impl->outageChanged.notify_all();
}

void PlatformSimulator::signIn(MerchantProfile profile)
{
    m_impl->state.signIn(std::move(profile));
}

void PlatformSimulator::signOut()
{
    m_impl->state.signOut();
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

namespace {
constexpr std::string_view kPageReloadNames[] = {"click", "typing", "enter", "sent", "sending"};
constexpr std::string_view kListOrderNames[] = {"first-message", "latest-first"};
constexpr std::string_view kItemClickNames[] = {"opens", "covered", "ignored"};

// The enumerator whose name (in the table, in the enumeration's order) is the one given.
template<typename Enum, size_t N>
std::optional<Enum> fromName(const std::string_view (&names)[N], std::string_view name)
{
    for (size_t i = 0; i < N; ++i) {
        if (names[i] == name)
            return static_cast<Enum>(i);
    }
    return std::nullopt;
}
} // namespace

std::string_view pageReloadName(PageReload moment)
{
    return kPageReloadNames[static_cast<size_t>(moment)];
}

std::optional<PageReload> pageReloadFromName(std::string_view name)
{
    return fromName<PageReload>(kPageReloadNames, name);
}

std::string_view listOrderName(ListOrder order)
{
    return kListOrderNames[static_cast<size_t>(order)];
}

std::optional<ListOrder> listOrderFromName(std::string_view name)
{
    return fromName<ListOrder>(kListOrderNames, name);
}

std::string_view itemClickName(ItemClick click)
{
    return kItemClickNames[static_cast<size_t>(click)];
}

std::optional<ItemClick> itemClickFromName(std::string_view name)
{
    return fromName<ItemClick>(kItemClickNames, name);
}

void PlatformSimulator::reloadPageOnce(PageReload moment)
{
    m_impl->state.reloadPageOnce(moment);
}

void PlatformSimulator::setListOrder(ListOrder order)
{
    m_impl->state.setListOrder(order);
}

bool PlatformSimulator::setItemClick(const std::string& buyerId, ItemClick click)
{
    return m_impl->state.setItemClick(buyerId, click);
}

void PlatformSimulator::newcomerWhenMeasured(const std::string& buyerId, const std::string& nickname,
                                             const std::string& text)
{
    m_impl->state.newcomerWhenMeasured(buyerId, nickname, text);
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

void PlatformSimulator::setApiDelay(PlatformApi api, std::chrono::milliseconds delay)
{
    m_impl->state.setApiDelay(api, delay);
}

std::vector<std::chrono::system_clock::time_point> PlatformSimulator::apiAnswers(PlatformApi api) const
{
    return m_impl->state.apiAnswers(api);
}

int PlatformSimulator::trackingReports() const
{
    return m_impl->state.trackingReports();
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
