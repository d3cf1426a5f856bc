#pragma once

// HTTP requests through libcurl. By default only https:// addresses are
// fetched (also after a redirect) and the server's certificate and host name
// are always checked, so what arrives is what the host published (the update
// check and the updater rely on it). Other protocols (file:, ftp: ...) are
// never fetched.

#include "common/address_screen.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace korvane {

struct HttpOptions {
    // A PEM file of the certificate authorities to trust; empty: the system's
    // store. Tests pass the authority of their local server here.
    std::filesystem::path caBundle;
    // The longest a whole request may take; zero: no limit (a transfer that
    // stalls for a minute still ends).
    std::chrono::milliseconds timeout{std::chrono::seconds{30}};
    // Also fetch plain http:// addresses (for pictures whose address a
    // platform response names); certificates of https ones are still checked.
    bool allowPlainHttp = false;
    // The most body bytes accepted; zero: no limit.
    std::size_t maxBytes = 0;
    // A stop request ends the transfer early (the program is ending).
    std::stop_token stop;
    // When set, every connection (the first and those after redirects) is made only to an
    // address it allows, checked on the address the name resolved to; such a transfer goes
    // directly, never through a proxy (which would resolve and connect on its own).
    std::function<bool(const NetworkAddress&)> allowConnection;
};

struct HttpResponse {
    long status = 0;     // the final status; 0 when no answer came
    std::string body;    // the body of a 2xx answer
    std::string error;   // empty when a 2xx answer arrived whole
};

// GET: the body of a 2xx answer; anything else sets error.
HttpResponse httpGet(std::string_view url, const HttpOptions& options);

// HEAD: the final status (redirects followed), 0 when there was no answer.
long httpHeadStatus(std::string_view url, const HttpOptions& options);

// GET into file (created or truncated). True when a 2xx answer arrived whole;
// otherwise the file is removed and error says why.
bool httpDownload(std::string_view url, const std::filesystem::path& file, const HttpOptions& options,
                  std::string& error);

} // namespace korvane
