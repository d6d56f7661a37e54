// Windows of other programs on the X display: finding a program's main window by its window
// class and bringing it to the user. A window's class is the class part of its WM_CLASS.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace platform::os {

/// An X window id.
using WindowId = uint32_t;

/// A connection to the X display named by DISPLAY, for the life of the object. Without
/// DISPLAY, or when the display cannot be reached, it is not connected: no window is found
/// and the other calls do nothing. Requests are sent before each call returns. One thread.
class X11Display {
 public:
  X11Display();
  ~X11Display();
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  bool Connected() const;

  /// A top-level window whose class equals window_class exactly, mapped or not: the
  /// windows the window manager lists (_NET_CLIENT_LIST), then the root's children in
  /// stacking order. Empty when there is none.
  std::optional<WindowId> FindTopLevelWindow(const QString& window_class);

  /// Visible as the user would say it: mapped, or minimised (iconic). A withdrawn window,
  /// never shown or hidden by its program, is not.
  bool IsVisible(WindowId window);

  /// Shows a hidden window maximised: asks for the maximised state and maps the window.
  void ShowMaximized(WindowId window);

  /// Raises the window and makes it the active one: asks the window manager through
  /// _NET_ACTIVE_WINDOW and, when no window manager runs, gives it the input focus itself.
  void BringToFront(WindowId window);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform::os
