#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace korvane::soak {

// A window of the X server and where it stands on the screen.
struct ScreenWindow {
    std::uint32_t id = 0;
    int x = 0;  // of the top-left corner, on the screen
    int y = 0;
    int width = 0;
    int height = 0;
};

// The user's hand on the X server of $DISPLAY: finds a program's window and clicks and types
// into it with X events sent to that window, which the program receives like a user's input.
class X11Input final
{
public:
    X11Input();
    ~X11Input();
    X11Input(const X11Input&) = delete;
    X11Input& operator=(const X11Input&) = delete;

    bool isConnected() const;
    // The largest shown normal top-level window (no tool window, no shadow) of the process.
    std::optional<ScreenWindow> findMainWindow(pid_t pid);
    // What the X server shows of the process's top-level windows (type, mapped or not, size),
    // for a failure message.
    std::string describeWindowsOf(pid_t pid);
    // The window takes the focus, then a left click at the point of the window (window
    // coordinates) and a press and release of the Shift key.
    bool clickAndTapShift(const ScreenWindow& window, int x, int y);

private:
    std::uint32_t atom(const char* name);
    std::optional<std::uint32_t> cardinalProperty(std::uint32_t window, std::uint32_t name);
    // The process's windows among the children of the root and one level down (a window
    // manager's frames).
    std::vector<std::uint32_t> windowsOf(pid_t pid);
    // The first of the standard _NET_WM_WINDOW_TYPE_ names the window gives, or "".
    std::string windowType(std::uint32_t window);
    // A window whose type is normal: no tool window, no shadow, no pop-up.
    bool isNormalWindow(std::uint32_t window);
    std::optional<ScreenWindow> placeOf(std::uint32_t window);
    std::uint8_t keycodeOf(std::uint32_t keysym);
    void send(std::uint32_t window, const void* event);

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
};

} // namespace korvane::soak
