#pragma once

#include "core/app_state.h"

#include <filesystem>
#include <string_view>

namespace korvane {

class BrowserBridge;

// A chat view whose load failed shows the local error page (programDir/data/error.html). Its
// own "重新加载" only goes back in the history, which no worker clicks; so the workers that would
// reload the view (the chat-page check, the auto-refresh) load the chat page's address in it
// instead, and the replies resume by themselves once the network is back.

// Whether the address, as a view reports it (a file: address, percent-encoded), is the local
// error page of the program folder.
bool isErrorPageAddress(std::string_view address, const std::filesystem::path& programDir);

// When the view shows the local error page, and no load is under way in it, loads the chat
// page's address in it (with a new random number) and returns true; otherwise does nothing and
// returns false. A load under way is left to finish: on a slow network a new load at every
// poll would cut each one short.
bool leaveErrorPage(const AppState& state, BrowserBridge& bridge, BrowserHandle view);

} // namespace korvane
