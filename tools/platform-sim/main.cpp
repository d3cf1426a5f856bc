// korvane-platform-sim: serves the simulated platform until interrupted.
//   --port N   listen on 127.0.0.1:N (default: a free port)
//   --demo     sign a demo merchant in and let demo buyers write now and then
#include "platform-sim/platform_simulator.h"

#include <array>
#include <charconv>
#include <chrono>
#include <csignal>
#include <iostream>
#include <optional>
#include <random>
#include <string_view>
#include <thread>

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;

void requestStop(int)
{
    g_stopRequested = 1;
}

struct Options {
    std::uint16_t port = 0;
    bool demo = false;
};

std::optional<Options> parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--port" && i + 1 < argc) {
            const std::string_view value = argv[++i];
            unsigned port = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
            if (error != std::errc() || end != value.data() + value.size() || port > 65535)
                return std::nullopt;
            options.port = static_cast<std::uint16_t>(port);
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// A shop with a few buyers who ask what buyers ask.
class DemoShop final
{
public:
    explicit DemoShop(korvane::PlatformSimulator& simulator) : m_simulator(simulator)
    {
        m_simulator.signIn({"korvane_demo", "Korvane演示小店", {}, "13800000000", 100200300, {}});
        for (std::size_t i = 0; i < kBuyers.size(); ++i)
            m_simulator.addBuyer("demo" + std::to_string(i + 1), std::string(kBuyers[i]));
        write(0, 0);
        write(1, 1);
    }

    // Lets a buyer write when it is time; call it often.
    void tick()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now < m_next)
            return;
        writeOne();
        m_next = now + std::chrono::seconds(std::uniform_int_distribution(15, 40)(m_random));
    }

private:
    static constexpr std::array<std::string_view, 5> kBuyers = {"小王", "爱购物的猫", "tb_8812", "阳光小铺", "李女士"};
    static constexpr std::array<std::string_view, 8> kMessages = {
        "在吗", "这个什么时候发货？", "可以便宜一点吗", "有优惠券吗",
        "质量怎么样", "发什么快递", "能开发票吗", "尺码偏大还是偏小？"};

    void writeOne()
    {
        write(std::uniform_int_distribution<std::size_t>(0, kBuyers.size() - 1)(m_random),
              std::uniform_int_distribution<std::size_t>(0, kMessages.size() - 1)(m_random));
    }

    void write(std::size_t buyer, std::size_t message)
    {
        m_simulator.buyerWrites("demo" + std::to_string(buyer + 1), std::string(kMessages[message]));
    }

    korvane::PlatformSimulator& m_simulator;
    std::mt19937 m_random{std::random_device{}()};
    std::chrono::steady_clock::time_point m_next = std::chrono::steady_clock::now() + std::chrono::seconds(20);
};

} // namespace

int main(int argc, char** argv)
{
    const auto options = parseOptions(argc, argv);
    if (!options) {
        std::cerr << "usage: korvane-platform-sim [--port N] [--demo]\n";
        return 2;
    }

    korvane::PlatformSimulator simulator;
    if (!simulator.start(options->port)) {
        std::cerr << "korvane-platform-sim: cannot listen on 127.0.0.1:" << options->port << "\n";
        return 1;
    }
    std::cout << "listening on " << simulator.baseUrl() << std::endl;

    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    std::optional<DemoShop> demo;
    if (options->demo)
        demo.emplace(simulator);
    while (!g_stopRequested) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (demo)
            demo->tick();
    }
    simulator.stop();
    return 0;
}
