/*
 * Recognises the local error page from the file address a view reports and, when a view rests on
 * it, sends that view back to the chat page. The address is cut to its path, percent-decoded and
 * compared with errorPagePath after lexical normalisation, so different escapes or "." segments
 * still match.
 */
#include "browser/error_page_recovery.h"

#include "browser/browser_bridge.h"
#include "browser/browser_events.h"
#include "browser/engine_start.h"

#include <optional>
#include <string>

namespace korvane {

namespace {

std::optional<int> hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

// "%XX" escapes turned back into their bytes; anything else kept as it is.
std::string percentDecoded(std::string_view text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a full escape is decoded: "a%41" gives "aA", while a trailing "%4" or a pair such
        // as "%zz" is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            const auto high = hexValue(text[i + 1]);
            const auto low = hexValue(text[i + 2]);
            if (high && low) {
                decoded.push_back(static_cast<char>(*high * 16 + *low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}

} // namespace

bool isErrorPageAddress(std::string_view address, const std::filesystem::path& programDir)
{
    constexpr std::string_view kFileScheme = "file://";
    if (!address.starts_with(kFileScheme))
        return false;
    std::string_view path = address.substr(kFileScheme.size());
    // Query and fragment are cut before decoding, so an escaped "%3F" inside the path stays part
    // of it.
    path = path.substr(0, path.find_first_of("?#"));
    if (!path.starts_with('/'))
        return false;   // a host, or no path
    return std::filesystem::path(percentDecoded(path)).lexically_normal()
           == errorPagePath(programDir).lexically_normal();
}

bool leaveErrorPage(const AppState& state, BrowserBridge& bridge, BrowserHandle view)
{
    // A zero handle is refused before the bridge is asked about it.
    if (view == 0 || !isErrorPageAddress(bridge.currentUrl(view), state.programDir.get()) || bridge.isLoading(view))
        return false;
    bridge.loadUrl(view, chatAddress(state.platformUrl.get()));
    return true;
}

} // namespace korvane
