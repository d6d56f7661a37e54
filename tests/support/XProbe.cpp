/*
 * Holds its own xcb connection, opened on DISPLAY at construction, together with the root window
 * of the display's screen. Each query sends its requests, waits for the replies and frees them
 * with free. ViewableWindowsOf builds on StackingOrder and IsViewable. ActivationRequests only
 * finds requests after WatchRootMessages has subscribed this connection to root events.
 * XWindowProgramRun starts the helper window program with QProcess, reads the window id from its
 * first output line and kills the program on destruction.
 */
#include "support/XProbe.h"

#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <cstdlib>

#include "support/StandIns.h"

namespace test_support {

XProbe::XProbe() {
  const QByteArray display = qgetenv("DISPLAY");
  // With no DISPLAY, connection_ stays null, which Connected reports as false.
  if (display.isEmpty()) return;
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(display.constData(), &screen_number);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // Steps to the screen named in the display string; for example, ":0.1" selects screen 1.
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  connection_ = c;
  root_ = it.data->root;
}

XProbe::~XProbe() {
  if (connection_) xcb_disconnect(connection_);
}

bool XProbe::IsViewable(uint32_t window) {
  xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(
      connection_, xcb_get_window_attributes(connection_, window), nullptr);
  const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(a);
  return viewable;
}

std::vector<uint32_t> XProbe::StackingOrder() {
  xcb_query_tree_reply_t* tree =
      xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
  if (!tree) return {};
  const xcb_window_t* children = xcb_query_tree_children(tree);
  // The X server lists a window's children from bottom to top, so the last element is the top-most
  // window.
  std::vector<uint32_t> order(children, children + xcb_query_tree_children_length(tree));
  std::free(tree);
  return order;
}

uint32_t XProbe::Focus() {
  xcb_get_input_focus_reply_t* f =
      xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
  const uint32_t focus = f ? f->focus : 0;
  std::free(f);
  return focus;
}

bool XProbe::WindowManagerRunning() {
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 1, 24, "_NET_SUPPORTING_WM_CHECK"), nullptr);
  const xcb_atom_t check = atom ? atom->atom : 0;
  std::free(atom);
  if (check == XCB_NONE) return false;
  xcb_get_property_reply_t* p = xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, root_, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
  // The property must hold at least one 32-bit window id.
  const bool running = p && p->format == 32 && xcb_get_property_value_length(p) >= 4;
  std::free(p);
  return running;
}

std::vector<uint32_t> XProbe::ViewableWindowsOf(qint64 pid) {
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 1, 11, "_NET_WM_PID"), nullptr);
  const xcb_atom_t pid_atom = atom ? atom->atom : 0;
  std::free(atom);
  std::vector<uint32_t> windows;
  if (pid_atom == XCB_NONE) return windows;
  for (const uint32_t window : StackingOrder()) {
    xcb_get_property_reply_t* p = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window, pid_atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    // The property is read as one 32-bit cardinal and compared with pid. Windows whose _NET_WM_PID
    // is missing or in another format are skipped. Only direct children of the root are examined.
    const bool ours = p && p->format == 32 && xcb_get_property_value_length(p) >= 4 &&
                      *static_cast<const uint32_t*>(xcb_get_property_value(p)) == pid;
    std::free(p);
    if (ours && IsViewable(window)) windows.push_back(window);
  }
  return windows;
}

QImage XProbe::Grab(uint32_t window) {
  xcb_get_geometry_reply_t* g =
      xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
  if (!g) return {};
  const int width = g->width, height = g->height;
  // Depths 24 and 32 are both read as four bytes per pixel; any other depth gives a null image.
  const bool depth24 = g->depth == 24 || g->depth == 32;
  std::free(g);
  if (!depth24) return {};
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      connection_,
      xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, uint16_t(width),
                    uint16_t(height), ~0u),
      nullptr);
  if (!image) return {};
  QImage picture;
  // A reply shorter than width*height*4 bytes gives a null image. copy() detaches the picture from
  // the reply buffer, which is freed right after.
  if (xcb_get_image_data_length(image) >= width * height * 4)
    picture = QImage(xcb_get_image_data(image), width, height, width * 4, QImage::Format_RGB32)
                  .copy();
  std::free(image);
  return picture;
}

QStringList XProbe::NetWmState(uint32_t window) {
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, 13, "_NET_WM_STATE"), nullptr);
  if (!atom) return {};
  xcb_get_property_reply_t* p = xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, atom->atom, XCB_ATOM_ATOM, 0, 64),
      nullptr);
  std::free(atom);
  QStringList names;
  if (p && p->format == 32) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(p));
    // xcb_get_property_value_length counts bytes, so dividing by 4 gives the number of atoms.
    for (int i = 0; i < xcb_get_property_value_length(p) / 4; ++i) {
      xcb_get_atom_name_reply_t* n =
          xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atoms[i]), nullptr);
      if (n)
        names << QString::fromLatin1(xcb_get_atom_name_name(n), xcb_get_atom_name_name_length(n));
      std::free(n);
    }
  }
  std::free(p);
  return names;
}

void XProbe::WatchRootMessages() {
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  // Client messages sent to the root with a substructure mask, as EWMH requests are, are delivered
  // to clients that select this mask on the root.
  xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
  // The round trip makes sure the server has applied the new event mask before returning, so a
  // request sent afterwards is not missed.
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

std::vector<uint32_t> XProbe::ActivationRequests() {
  // A round trip comes first, so every event the server sent before this call is already queued
  // when the loop drains the queue.
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, 18, "_NET_ACTIVE_WINDOW"), nullptr);
  const xcb_atom_t active = atom ? atom->atom : 0;
  std::free(atom);
  std::vector<uint32_t> windows;
  // Drains every queued event. Anything other than a _NET_ACTIVE_WINDOW client message is
  // discarded and will not be seen by a later call.
  while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) {
    // Masking off the high bit treats client messages delivered through SendEvent like any other.
    if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
      const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
      if (m->type == active) windows.push_back(m->window);
    }
    std::free(e);
  }
  return windows;
}

XWindowProgramRun::XWindowProgramRun(const QString& window_class, bool shown) {
  process_.start(XWindowProgram(),
                 {window_class, shown ? QStringLiteral("shown") : QStringLiteral("hidden")});
  if (!process_.waitForStarted(10000)) return;
  QElapsedTimer clock;
  clock.start();
  // Polls in 100 ms steps for up to ten seconds and stops early if the program exits. The helper
  // prints its id only once the server has the window.
  while (!process_.canReadLine() && clock.elapsed() < 10000 &&
         process_.state() == QProcess::Running)
    process_.waitForReadyRead(100);
  // toUInt gives 0 for a line that is not a number, the same result as no line at all.
  if (process_.canReadLine()) id_ = process_.readLine().trimmed().toUInt();
}

XWindowProgramRun::~XWindowProgramRun() {
  // Kills the program and then waits, so the helper is gone and reaped before the object is.
  process_.kill();
  process_.waitForFinished(10000);
}

}  // namespace test_support
