/*
 * Runs HTTP GET and HEAD requests through libcurl's easy interface: one routine, perform, sets up
 * every transfer, and the three public calls differ only in where the body goes. A Transfer record
 * reaches curl's callbacks through their user pointers and carries the options, the body sink and
 * a running byte count. onBody enforces the size limit and forwards the bytes, onProgress turns a
 * stop request into an abort, and openScreenedSocket checks each resolved address before its
 * socket opens. libcurl's global setup runs once per process, on the first request.
 */
#include "common/http_client.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace korvane {

namespace {

// Lets the unique_ptr free the easy handle with curl_easy_cleanup, so every return path of perform
// releases it.
struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// Gets the bytes of a response; false refuses them and ends the transfer.
using BodySink = std::function<bool(const char* data, size_t size)>;

// perform keeps this on its stack for the length of curl_easy_perform, the only time the callbacks
// run, so the pointer into the caller's options stays valid.
struct Transfer {
    const HttpOptions* options;
    BodySink sink;
    size_t received = 0;
};

// Returning anything other than the byte count makes libcurl abort with a write error, which
// perform reports. With maxBytes 100 and two chunks of 60, the second brings received to 120 and
// is refused unseen by the sink.
size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    transfer->received += bytes;
    if (transfer->options->maxBytes != 0 && transfer->received > transfer->options->maxBytes)
        return 0;
    // An empty sink (HEAD) accepts everything.
    if (transfer->sink && !transfer->sink(data, bytes))
        return 0;
    return bytes;
}

// The length checks keep a short buffer from being read as a full sockaddr_in or sockaddr_in6; any
// other family gives nothing, which openScreenedSocket refuses.
std::optional<NetworkAddress> networkAddressOf(const sockaddr* address, size_t length)
{
    NetworkAddress result;
    if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        std::memcpy(result.bytes.data(), &v4->sin_addr, 4);
        result.port = ntohs(v4->sin_port);
        return result;
    }
    if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        result.v6 = true;
        std::memcpy(result.bytes.data(), &v6->sin6_addr, 16);
        result.port = ntohs(v6->sin6_port);
        return result;
    }
    return std::nullopt;
}

// Opens the socket of a connection only to an address the transfer's screen allows.
curl_socket_t openScreenedSocket(void* user, curlsocktype, curl_sockaddr* address)
{
    const auto* transfer = static_cast<const Transfer*>(user);
    // curl calls this for each address it tries, so the screen sees the resolved address, not the
    // host name; CURL_SOCKET_BAD fails that attempt.
    const std::optional<NetworkAddress> target = networkAddressOf(&address->addr, address->addrlen);
    if (!target || !transfer->options->allowConnection(*target))
        return CURL_SOCKET_BAD;
    return ::socket(address->family, address->socktype, address->protocol);
}

// A nonzero return aborts the transfer, so a stop takes effect at libcurl's next progress call.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* transfer = static_cast<const Transfer*>(user);
    return transfer->options->stop.stop_requested() ? 1 : 0;
}

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Runs one request. head: HEAD instead of GET. Returns the final status (0
// without an answer); error is set unless a 2xx answer arrived whole.
long perform(std::string_view url, const HttpOptions& options, bool head, BodySink sink, std::string& error)
{
    initialiseCurlOnce();
    CurlHandle curl(curl_easy_init());
    if (!curl) {
        error = "cannot start a transfer";
        return 0;
    }
    Transfer transfer{&options, std::move(sink)};
    // curl_easy_setopt needs NUL-terminated strings; these locals stay alive through the whole
    // transfer.
    const std::string address(url);
    const std::string caBundle = options.caBundle.string();
    // Zero-filled, so an empty first byte means curl wrote no detail.
    char message[CURL_ERROR_SIZE] = {};

    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, address.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, message);
    const char* protocols = options.allowPlainHttp ? "http,https" : "https";
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
    // The same list applies after redirects, so a redirect cannot switch to another scheme.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate to name the host.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caBundle.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caBundle.c_str());
    // Avoids signals for time-outs, which would disturb other threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
    // A transfer slower than one byte per second for 60 seconds ends.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
    // A body announced as longer than the limit is refused before it comes; one that does not
    // say how long it is ends at the limit (onBody).
    if (options.maxBytes != 0)
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Korvane");
    curl_easy_setopt(h, CURLOPT_NOBODY, head ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    // Without this libcurl never calls onProgress and stop requests go unseen.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    if (options.allowConnection) {
        // An empty proxy turns off proxies, also those from the environment, so the screened
        // address is the one connected to.
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, openScreenedSocket);
        curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &transfer);
    }

    const CURLcode result = curl_easy_perform(h);
    long status = 0;
    // Read even on failure; after redirects it is the last answer's code, 0 if none came.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (result != CURLE_OK)
        error = message[0] ? message : curl_easy_strerror(result);
    else if (status < 200 || status > 299)
        error = "the server answered " + std::to_string(status);
    return status;
}

} // namespace

// The body is kept only without error, so a partial body of a failed transfer is discarded.
HttpResponse httpGet(std::string_view url, const HttpOptions& options)
{
    HttpResponse response;
    std::string body;
    response.status = perform(url, options, false, [&body](const char* data, size_t size) {
        body.append(data, size);
        return true;
    }, response.error);
    if (response.error.empty())
        response.body = std::move(body);
    return response;
}

long httpHeadStatus(std::string_view url, const HttpOptions& options)
{
    std::string error;
    return perform(url, options, true, nullptr, error);
}

// The file is opened before any network use, so an unwritable path fails at once; a short fwrite
// makes the sink refuse, aborting the transfer.
bool httpDownload(std::string_view url, const std::filesystem::path& file, const HttpOptions& options,
                  std::string& error)
{
    std::FILE* out = std::fopen(file.string().c_str(), "wb");
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    perform(url, options, false, [out](const char* data, size_t size) {
        return std::fwrite(data, 1, size, out) == size;
    }, error);
    // A failing fclose counts only when the transfer itself had no error.
    if (std::fclose(out) != 0 && error.empty())
        error = "cannot write " + file.string();
    if (!error.empty()) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return false;
    }
    return true;
}

} // namespace korvane
