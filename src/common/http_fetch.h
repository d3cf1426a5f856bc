#pragma once

#include "common/address_screen.h"

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>

namespace korvane {

// The body of an HTTP or HTTPS GET of address, as bytes. Empty on any failure: an address that
// is not http(s), no answer within the time-out (the whole transfer counts), an answer of
// status 400 or above, a transport error, a stop request while it runs. Redirects are followed
// (at most five, http(s) only). With a screen, every connection, the first and those after
// redirects, goes only to an address the screen allows. May be called from any thread; it
// blocks the caller, so only workers call it.
std::string httpGetBytes(const std::string& address, std::chrono::milliseconds timeout,
                         std::stop_token stop = {}, std::optional<ConnectionScreen> screen = std::nullopt);

} // namespace korvane
