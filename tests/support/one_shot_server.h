/*
 * Listens on a loopback port the kernel picks and serves a single client from a background thread,
 * while the destructor stops that thread whether or not anyone connected. A test builds the
 * server, hands port() or address() to the code under test, and afterwards reads connected().
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace korvane::testing {

// A server on 127.0.0.1 that answers one connection with a fixed raw response, after a delay,
// and says whether anyone connected.
class OneShotServer final
{
public:
    explicit OneShotServer(std::string response, std::chrono::milliseconds delay = std::chrono::milliseconds{0})
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        // sin_port stays zero, so bind takes a free port, which getsockname reads back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // If any step fails, the port stays 0 and no thread starts; the destructor still closes
        // the socket.
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_socket, 1) != 0
            || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this, response = std::move(response), delay] {
            // Blocks until a client comes or the destructor's shutdown makes accept fail.
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                return;
            m_connected = true;
            char buffer[4096];
            (void)::recv(client, buffer, sizeof buffer, 0);
            const auto until = std::chrono::steady_clock::now() + delay;
            // Waits in 5 ms steps, so a destructor running during the delay cuts it short.
            while (!m_closing && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds{5});
            (void)::send(client, response.data(), response.size(), MSG_NOSIGNAL);
            ::close(client);
        });
    }
    ~OneShotServer()
    {
        // Set before the shutdown, so a thread still in the delay loop stops waiting.
        m_closing = true;
        ::shutdown(m_socket, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_socket);
    }
    OneShotServer(const OneShotServer&) = delete;
    OneShotServer& operator=(const OneShotServer&) = delete;

    int port() const { return m_port; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::string address(const std::string& path = "/logo.png") const { return base() + path; }
    bool connected() const { return m_connected; }

private:
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_closing{false};
    std::thread m_thread;
};

// A whole HTTP/1.1 answer with its body.
inline std::string httpAnswer(const std::string& status, const std::string& body, const std::string& headers = {})
{
    // For httpAnswer("200 OK", "abc") this gives "HTTP/1.1 200 OK\r\nContent-Length:
    // 3\r\nConnection: close\r\n\r\nabc"; each extra header must end in \r\n.
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers
           + "Connection: close\r\n\r\n" + body;
}

} // namespace korvane::testing
