#include "common/http_fetch.h"

#include "common/http_client.h"

namespace korvane {

namespace {
// A shop logo is a small picture; anything larger is not taken.
constexpr std::size_t kMaxBytes = 8 * 1024 * 1024;
} // namespace

std::string httpGetBytes(const std::string& address, std::chrono::milliseconds timeout, std::stop_token stop,
                         std::optional<ConnectionScreen> screen)
{
    if (address.empty() || timeout <= std::chrono::milliseconds{0} || stop.stop_requested())
        return {};
    HttpOptions options;
    // The address comes from a platform response: web addresses only, never a local file or
    // another protocol, also not through a redirect.
    options.allowPlainHttp = true;
    options.timeout = timeout;
    options.maxBytes = kMaxBytes;
    options.stop = std::move(stop);
    if (screen)
        options.allowConnection = [screen = std::move(*screen)](const NetworkAddress& target) {
            return screen.allows(target);
        };
    HttpResponse response = httpGet(address, options);
    return response.error.empty() ? std::move(response.body) : std::string();
}

} // namespace korvane
