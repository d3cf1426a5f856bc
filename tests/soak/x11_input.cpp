/*
 * Finds a program's main window on the X server and gives it a click and a Shift tap, all over one
 * XCB connection. The constructor opens the connection from $DISPLAY and keeps the first screen's
 * root window, which every later request uses. windowsOf keeps the windows whose _NET_WM_PID
 * matches the process; findMainWindow narrows them to normal, shown windows and picks the largest;
 * clickAndTapShift focuses it and sends the events through send. Every XCB reply is heap-allocated
 * and passes through owned, so it is freed on each return path.
 */
#include "x11_input.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

namespace korvane::soak {

namespace {

// Keycodes differ between X servers, so clickAndTapShift looks up which key carries this keysym in
// the server's keyboard mapping.
constexpr std::uint32_t kShiftLeftKeysym = 0xffe1;

// XCB reply functions return malloc'd memory that the caller must free, or null on an error; the
// callers test the null case through the pointer.
template<typename T>
std::unique_ptr<T, decltype(&std::free)> owned(T* reply)
{
    return {reply, &std::free};
}

} // namespace

// A null display name makes xcb_connect read $DISPLAY.
X11Input::X11Input() : m_connection(xcb_connect(nullptr, nullptr))
{
    if (isConnected())
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
}

X11Input::~X11Input()
{
    xcb_disconnect(m_connection);
}

bool X11Input::isConnected() const
{
    // xcb_connect returns an error-flagged connection rather than null when it fails, so both
    // tests are needed.
    return m_connection && xcb_connection_has_error(m_connection) == 0;
}

std::uint32_t X11Input::atom(const char* name)
{
    // only_if_exists is 1, so no atom is created; a name the server does not know comes back as
    // XCB_ATOM_NONE.
    const auto reply = owned(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<std::uint32_t>(XCB_ATOM_NONE);
}

std::optional<std::uint32_t> X11Input::cardinalProperty(std::uint32_t window, std::uint32_t name)
{
    // One 32-bit CARDINAL is asked for. A missing property or one of another type comes back
    // without that format or value, which gives nothing.
    const auto reply = owned(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, name, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

std::string X11Input::windowType(std::uint32_t window)
{
    const auto reply = owned(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 0, 32),
        nullptr));
    // The length argument counts 32-bit units, so at most 32 types are read.
    if (!reply || reply->format != 32)
        return {};
    // The types stand in the order of preference, each toolkit's own ones among them (Qt puts
    // NORMAL last as a fallback): the first of the standard types counts.
    const auto* atoms = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i) {
        // One round trip per type. A failed lookup returns no type, so windowsOf's window is then
        // not taken as normal.
        const auto name = owned(xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atoms[i]), nullptr));
        if (!name)
            return {};
        const std::string_view text(xcb_get_atom_name_name(name.get()),
                                    static_cast<std::size_t>(xcb_get_atom_name_name_length(name.get())));
        if (text.starts_with("_NET_WM_WINDOW_TYPE_"))
            return std::string(text);
    }
    return {};
}

bool X11Input::isNormalWindow(std::uint32_t window)
{
    return windowType(window) == "_NET_WM_WINDOW_TYPE_NORMAL";
}

std::optional<ScreenWindow> X11Input::placeOf(std::uint32_t window)
{
    const auto attributes =
        owned(xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    // Only viewable windows count: mapped, with all their ancestors mapped. The translated origin
    // gives the root-relative x and y that the click's root coordinates are built from.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return std::nullopt;
    const auto geometry = owned(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    const auto onScreen = owned(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
    if (!geometry || !onScreen)
        return std::nullopt;
    return ScreenWindow{window, onScreen->dst_x, onScreen->dst_y, geometry->width, geometry->height};
}

std::vector<std::uint32_t> X11Input::windowsOf(pid_t pid)
{
    if (!isConnected())
        return {};
    const std::uint32_t pidAtom = atom("_NET_WM_PID");
    // The program's windows are children of the root, or one level down when a window manager
    // has framed them.
    std::vector<std::uint32_t> candidates;
    const auto collectChildren = [&](std::uint32_t parent) {
        const auto tree = owned(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, parent), nullptr));
        if (!tree)
            return;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        candidates.insert(candidates.end(), children, children + xcb_query_tree_children_length(tree.get()));
    };
    collectChildren(m_root);
    // tops is fixed before the loop, so the windows appended by the second level are not expanded
    // again: only two levels are searched.
    for (std::size_t i = 0, tops = candidates.size(); i < tops; ++i)
        collectChildren(candidates[i]);
    std::erase_if(candidates, [&](std::uint32_t window) {
        // A window without the property gives nothing, which never equals a pid, so it is dropped.
        return cardinalProperty(window, pidAtom) != static_cast<std::uint32_t>(pid);
    });
    return candidates;
}

std::optional<ScreenWindow> X11Input::findMainWindow(pid_t pid)
{
    std::optional<ScreenWindow> largest;
    for (const std::uint32_t window : windowsOf(pid)) {
        if (!isNormalWindow(window))
            continue;
        const auto place = placeOf(window);
        // Compared by area: for example a 1280x800 window (1,024,000) replaces a 400x300 one. On a
        // tie the first window found stays.
        if (place && (!largest || place->width * place->height > largest->width * largest->height))
            largest = place;
    }
    return largest;
}

std::string X11Input::describeWindowsOf(pid_t pid)
{
    if (!isConnected())
        return "no connection to the X server (xcb error " + std::to_string(xcb_connection_has_error(m_connection)) + ")";
    std::string text;
    for (const std::uint32_t window : windowsOf(pid)) {
        const auto attributes =
            owned(xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
        const auto geometry = owned(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
        const std::string type = windowType(window);
        // Each window reads, for example, "4194311 _NET_WM_WINDOW_TYPE_NORMAL shown 1280x800",
        // joined by "; ".
        text += (text.empty() ? "" : "; ") + std::to_string(window) + " " + (type.empty() ? "(no type)" : type)
                + (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE ? " shown" : " not shown")
                + (geometry ? " " + std::to_string(geometry->width) + "x" + std::to_string(geometry->height) : "");
    }
    return text.empty() ? "no window of the process" : text;
}

std::uint8_t X11Input::keycodeOf(std::uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    // For example, keycodes 8 to 255 give 248 rows of keysyms_per_keycode entries each.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const auto mapping = owned(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr));
    if (!mapping || mapping->keysyms_per_keycode == 0)
        return 0;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    for (int i = 0; i < count; ++i) {
        // Only each keycode's first keysym, the unshifted one, is compared. A miss returns 0,
        // which lies below any server's minimum keycode, so callers take it as failure.
        if (keysyms[i * mapping->keysyms_per_keycode] == keysym)
            return static_cast<std::uint8_t>(setup->min_keycode + i);
    }
    return 0;
}

void X11Input::send(std::uint32_t window, const void* event)
{
    // Propagation 0 with an empty mask delivers the event to the client that created the window,
    // whatever events it selected. XCB sends the 32 bytes at the pointer.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, static_cast<const char*>(event));
    xcb_flush(m_connection);
    // Lets the program take each event on its own, as a hand would give them.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

bool X11Input::clickAndTapShift(const ScreenWindow& window, int x, int y)
{
    const std::uint8_t shift = keycodeOf(kShiftLeftKeysym);
    if (!isConnected() || shift == 0)
        return false;
    // Button and key events share one layout.
    const auto event = [&](std::uint8_t type, std::uint8_t detail, std::uint16_t state) {
        // Zeroed first, so fields not set below, such as the sequence number, are 0.
        xcb_button_press_event_t e{};
        e.response_type = type;
        e.detail = detail;
        e.time = XCB_CURRENT_TIME;
        e.root = m_root;
        e.event = window.id;
        e.child = XCB_WINDOW_NONE;
        e.root_x = static_cast<std::int16_t>(window.x + x);
        e.root_y = static_cast<std::int16_t>(window.y + y);
        e.event_x = static_cast<std::int16_t>(x);
        e.event_y = static_cast<std::int16_t>(y);
        // state holds the buttons and modifiers down before the event: a release carries button
        // 1's mask, and the Shift release carries the Shift mask.
        e.state = state;
        e.same_screen = 1;
        send(window.id, &e);
    };
    // The window takes the keyboard focus, as a window manager gives it on a click (the X server
    // of a test run has no window manager); the program then sees its window activated.
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window.id, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    // Gives the focus change time to reach the program before the click arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    event(XCB_BUTTON_PRESS, 1, 0);
    event(XCB_BUTTON_RELEASE, 1, XCB_BUTTON_MASK_1);
    event(XCB_KEY_PRESS, shift, 0);
    event(XCB_KEY_RELEASE, shift, XCB_MOD_MASK_SHIFT);
    // Sent requests are not checked one by one; a connection still free of errors is the only sign
    // that they went through.
    return isConnected();
}

} // namespace korvane::soak
