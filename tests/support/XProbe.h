// The tests' own view of the X server, apart from the code under test: what is mapped, what
// is on top, who has the focus, which requests reached the root window; and a real window
// owned by another program (the kova_xwindow helper).
#pragma once

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace test_support {

/// Window tests run under an X server when DISPLAY is set and are skipped only when it is
/// not; a DISPLAY that cannot be used fails the test.
#define KOVA_REQUIRE_X_DISPLAY(probe)                                                     \
  do {                                                                                    \
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set";     \
    ASSERT_TRUE((probe).Connected()) << "DISPLAY is set but the X server cannot be used"; \
  } while (0)

class XProbe {
 public:
  XProbe();
  ~XProbe();
  XProbe(const XProbe&) = delete;
  XProbe& operator=(const XProbe&) = delete;

  bool Connected() const { return connection_ != nullptr; }
  bool IsViewable(uint32_t window);
  /// The root's children, bottom to top.
  std::vector<uint32_t> StackingOrder();
  uint32_t Focus();
  /// True when a window manager announces itself (_NET_SUPPORTING_WM_CHECK on the root).
  bool WindowManagerRunning();
  /// The viewable top-level windows of the process `pid` (by their _NET_WM_PID).
  std::vector<uint32_t> ViewableWindowsOf(qint64 pid);
  /// What the window shows now, as the X server holds it; null when it cannot be read.
  QImage Grab(uint32_t window);
  /// The names of the atoms in the window's _NET_WM_STATE.
  QStringList NetWmState(uint32_t window);
  /// From now on, the client messages sent to the root window are seen by this probe.
  void WatchRootMessages();
  /// Windows named by _NET_ACTIVE_WINDOW requests seen so far (after WatchRootMessages).
  std::vector<uint32_t> ActivationRequests();

 private:
  xcb_connection_t* connection_ = nullptr;
  uint32_t root_ = 0;
};

/// A top-level window of another program with the given WM_CLASS class, shown or hidden,
/// for the life of the object (the program is killed after).
class XWindowProgramRun {
 public:
  XWindowProgramRun(const QString& window_class, bool shown);
  ~XWindowProgramRun();
  /// 0 when the program did not come up.
  uint32_t id() const { return id_; }
  QString errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

 private:
  QProcess process_;
  uint32_t id_ = 0;
};

}  // namespace test_support
