/*
 * Talks to the X server through xcb. The constructor connects to the display named by DISPLAY,
 * finds that screen's root window and interns the EWMH atoms and WM_STATE. A null connection in
 * State means not connected, and every public call checks that first. Window lookup merges the
 * window manager's client list with the root's children and matches the class part of WM_CLASS.
 * Showing and raising end with a round trip, so the server has handled their requests before the
 * call returns.
 */
#include "platform/os/X11Windows.h"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::os {
namespace {

// Replies of xcb are malloc'ed; this frees them.
template <class T>
struct Reply {
  // Owns one reply. ptr is null when the request failed, and copying is deleted so the block is
  // freed only once.
  explicit Reply(T* r = nullptr) : ptr(r) {}
  ~Reply() { std::free(ptr); }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  T* operator->() const { return ptr; }
  explicit operator bool() const { return ptr != nullptr; }
  T* ptr;
};

using PropertyReply = Reply<xcb_get_property_reply_t>;

// The class part of a WM_CLASS value: "instance\0class\0".
QString ClassOf(const xcb_get_property_reply_t* reply) {
  // Format 8 means byte data; a missing reply or any other format gives an empty class.
  if (!reply || reply->format != 8) return {};
  const char* value = static_cast<const char*>(xcb_get_property_value(reply));
  const int size = xcb_get_property_value_length(reply);
  // The instance ends at the first NUL; with none there is no class part. Example: "app\0App\0"
  // gives "App".
  const void* end_of_instance = std::memchr(value, '\0', size_t(size));
  if (!end_of_instance) return {};
  const char* klass = static_cast<const char*>(end_of_instance) + 1;
  const char* end = value + size;
  // A class without its closing NUL runs to the end of the value; a NUL in the last byte gives an
  // empty class.
  const void* nul = std::memchr(klass, '\0', size_t(end - klass));
  return QString::fromLatin1(klass, (nul ? static_cast<const char*>(nul) : end) - klass);
}

std::vector<xcb_atom_t> AtomsOf(const xcb_get_property_reply_t* reply) {
  // The value length is in bytes, four per 32-bit atom: 8 bytes give 2 atoms.
  if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM) return {};
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
  return {atoms, atoms + xcb_get_property_value_length(reply) / 4};
}

}  // namespace

struct X11Display::State {
  xcb_connection_t* connection = nullptr;
  int screen_number = 0;
  xcb_window_t root = XCB_NONE;
  xcb_ewmh_connection_t ewmh{};
  // Set only when the EWMH atoms were read, so the destructor wipes ewmh only then.
  bool ewmh_ready = false;
  xcb_atom_t wm_state = XCB_NONE;

  ~State() {
    if (ewmh_ready) xcb_ewmh_connection_wipe(&ewmh);
    if (connection) xcb_disconnect(connection);
  }

  // Sends what is queued and waits until the server has handled it, so the effect is there
  // when the caller goes on (the caller may end right after).
  void Sync() const {
    // The server handles requests in order, so the reply to this get-input-focus request means
    // everything sent before it is done; the reply itself is freed unread.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  }

  xcb_get_property_cookie_t GetProperty(xcb_window_t window, xcb_atom_t property,
                                        xcb_atom_t type) const {
    // Reads from offset 0 at most 1024 four-byte units, which is 4096 bytes; a longer value comes
    // back cut.
    return xcb_get_property(connection, 0, window, property, type, 0, 1024);
  }
  PropertyReply Wait(xcb_get_property_cookie_t cookie) const {
    return PropertyReply(xcb_get_property_reply(connection, cookie, nullptr));
  }

  std::vector<xcb_window_t> ManagedWindows() const {
    std::vector<xcb_window_t> windows;
    xcb_ewmh_get_windows_reply_t list;
    if (xcb_ewmh_get_client_list_reply(
            const_cast<xcb_ewmh_connection_t*>(&ewmh),
            xcb_ewmh_get_client_list(const_cast<xcb_ewmh_connection_t*>(&ewmh), screen_number),
            &list, nullptr)) {
      windows.assign(list.windows, list.windows + list.windows_len);
      xcb_ewmh_get_windows_reply_wipe(&list);
    }
    return windows;
  }

  std::vector<xcb_window_t> RootChildren() const {
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.ptr);
    return {children, children + xcb_query_tree_children_length(tree.ptr)};
  }

  // A window manager is taken to be running when the root's _NET_SUPPORTING_WM_CHECK holds at
  // least one 32-bit window id.
  bool WindowManagerRunning() const {
    const PropertyReply check =
        Wait(GetProperty(root, ewmh._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW));
    return check && check->format == 32 && xcb_get_property_value_length(check.ptr) >= 4;
  }
};

X11Display::X11Display() : state_(std::make_unique<State>()) {
  const char* display = std::getenv("DISPLAY");
  // Without a display name the connection stays null and the object is not connected.
  if (!display || !*display) return;
  xcb_connection_t* connection = xcb_connect(display, &state_->screen_number);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // Steps to the screen numbered in the display name; when the server has fewer screens, nothing
  // is kept.
  for (int i = 0; i < state_->screen_number && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) {
    xcb_disconnect(connection);
    return;
  }
  state_->connection = connection;
  state_->root = screens.data->root;
  // The EWMH and WM_STATE requests are all sent before any reply is read, so they share one round
  // trip.
  xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection, &state_->ewmh);
  const xcb_intern_atom_cookie_t wm_state = xcb_intern_atom(connection, 0, 8, "WM_STATE");
  state_->ewmh_ready = xcb_ewmh_init_atoms_replies(&state_->ewmh, cookies, nullptr) != 0;
  const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(connection, wm_state, nullptr));
  if (atom) state_->wm_state = atom->atom;
  // Without the EWMH atoms no call can work, so the connection is dropped and Connected() turns
  // false.
  if (!state_->ewmh_ready) {
    xcb_disconnect(connection);
    state_->connection = nullptr;
  }
}

X11Display::~X11Display() = default;

bool X11Display::Connected() const {
  return state_->connection != nullptr;
}

std::optional<WindowId> X11Display::FindTopLevelWindow(const QString& window_class) {
  if (!Connected()) return std::nullopt;
  std::vector<xcb_window_t> candidates = state_->ManagedWindows();
  const std::vector<xcb_window_t> children = state_->RootChildren();
  // A window may be in both lists; the first match wins, so a window the window manager lists is
  // found before the root's children.
  candidates.insert(candidates.end(), children.begin(), children.end());

  // Ask for every class at once, then read the answers in order.
  std::vector<xcb_get_property_cookie_t> cookies;
  cookies.reserve(candidates.size());
  for (const xcb_window_t window : candidates)
    cookies.push_back(state_->GetProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING));
  std::optional<WindowId> found;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const PropertyReply reply =
        state_->Wait(cookies[i]);  // every reply is read, even after a match
    if (!found && reply && ClassOf(reply.ptr) == window_class) found = candidates[i];
  }
  return found;
}

bool X11Display::IsVisible(WindowId window) {
  if (!Connected()) return false;
  const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
      state_->connection, xcb_get_window_attributes(state_->connection, window), nullptr));
  if (!attributes) return false;
  // Both viewable and unviewable (mapped under an unmapped parent) count as shown.
  if (attributes->map_state != XCB_MAP_STATE_UNMAPPED) return true;
  // Minimised windows are unmapped by the window manager but still count as shown.
  if (state_->wm_state == XCB_NONE) return false;
  // The WM_STATE property has the WM_STATE atom as its type, and its first 32-bit word is the
  // state.
  const PropertyReply state =
      state_->Wait(state_->GetProperty(window, state_->wm_state, state_->wm_state));
  constexpr uint32_t kIconicState = 3;
  return state && state->format == 32 && xcb_get_property_value_length(state.ptr) >= 4 &&
         *static_cast<const uint32_t*>(xcb_get_property_value(state.ptr)) == kIconicState;
}

void X11Display::ShowMaximized(WindowId window) {
  if (!Connected()) return;
  xcb_ewmh_connection_t& ewmh = state_->ewmh;
  // A window that is not shown carries the states it wants in _NET_WM_STATE; the window
  // manager reads them when the window is mapped.
  const PropertyReply current =
      state_->Wait(state_->GetProperty(window, ewmh._NET_WM_STATE, XCB_ATOM_ATOM));
  // When the read fails the list starts empty. States already set are kept, and the two maximised
  // ones are added without duplicates.
  std::vector<xcb_atom_t> states = AtomsOf(current.ptr);
  for (const xcb_atom_t wanted :
       {ewmh._NET_WM_STATE_MAXIMIZED_VERT, ewmh._NET_WM_STATE_MAXIMIZED_HORZ})
    if (std::find(states.begin(), states.end(), wanted) == states.end()) states.push_back(wanted);
  // The property is written before the map request, so it is in place when the window manager
  // handles the map.
  xcb_change_property(state_->connection, XCB_PROP_MODE_REPLACE, window, ewmh._NET_WM_STATE,
                      XCB_ATOM_ATOM, 32, uint32_t(states.size()), states.data());
  xcb_map_window(state_->connection, window);
  state_->Sync();
}

void X11Display::BringToFront(WindowId window) {
  if (!Connected()) return;
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(state_->connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  xcb_ewmh_request_change_active_window(&state_->ewmh, state_->screen_number, window,
                                        XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME,
                                        XCB_NONE);
  if (!state_->WindowManagerRunning()) {
    // Nobody else will activate it; focus only goes to a window that is shown.
    const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        state_->connection, xcb_get_window_attributes(state_->connection, window), nullptr));
    // set_input_focus needs a viewable window. POINTER_ROOT is where focus goes if the window
    // later becomes unviewable.
    if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
      xcb_set_input_focus(state_->connection, XCB_INPUT_FOCUS_POINTER_ROOT, window,
                          XCB_CURRENT_TIME);
  }
  state_->Sync();
}

}  // namespace platform::os
