#include "common/http_fetch.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// A server on 127.0.0.1 that answers one connection with a fixed raw response, after a delay.
class OneShotServer final
{
public:
    explicit OneShotServer(std::string response, std::chrono::milliseconds delay = 0ms)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_socket, 1) != 0
            || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this, response = std::move(response), delay] {
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                return;
            char buffer[4096];
            (void)::recv(client, buffer, sizeof buffer, 0);
            const auto until = std::chrono::steady_clock::now() + delay;
            while (!m_closing && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(5ms);
            (void)::send(client, response.data(), response.size(), MSG_NOSIGNAL);
            ::close(client);
        });
    }
    ~OneShotServer()
    {
        m_closing = true;
        ::shutdown(m_socket, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_socket);
    }

    std::string address(const std::string& path = "/logo.png") const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_closing{false};
    std::thread m_thread;
};

std::string response(const std::string& status, const std::string& body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size())
           + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

TEST(HttpFetch, GivesTheBodyBytes)
{
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    OneShotServer server(response("200 OK", png));
    EXPECT_EQ(httpGetBytes(server.address(), 5s), png);
}

TEST(HttpFetch, FailuresGiveNoBytes)
{
    OneShotServer notFound(response("404 Not Found", "missing"));
    EXPECT_EQ(httpGetBytes(notFound.address(), 5s), "");

    // A local file is never read, whatever the address says.
    korvane::testing::TempDir dir;
    korvane::testing::writeFileBytes(dir.path() / "secret.txt", "secret");
    EXPECT_EQ(httpGetBytes("file://" + (dir.path() / "secret.txt").string(), 5s), "");

    EXPECT_EQ(httpGetBytes("", 5s), "");
    EXPECT_EQ(httpGetBytes("not an address", 5s), "");
    // Nobody listens any more on the port of a server that is gone.
    std::string closedAddress;
    {
        OneShotServer gone(response("200 OK", "x"));
        closedAddress = gone.address();
    }
    EXPECT_EQ(httpGetBytes(closedAddress, 5s), "");
}

TEST(HttpFetch, GivesUpAtTheTimeOutAndOnStop)
{
    OneShotServer slow(response("200 OK", "late"), 3s);
    EXPECT_EQ(httpGetBytes(slow.address(), 200ms), "");

    OneShotServer slower(response("200 OK", "late"), 3s);
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(100ms);
        stop.request_stop();
    });
    EXPECT_EQ(httpGetBytes(slower.address(), 10s, stop.get_token()), "");
    stopper.join();
}
