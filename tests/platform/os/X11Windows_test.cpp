/*
 * Checks X11Display against real X windows made by XWindowProgramRun, with XProbe reading the
 * server's own view to confirm each call's effect: viewable state, _NET_WM_STATE, stacking order,
 * focus and activation messages. Tests that need a server go through KOVA_REQUIRE_X_DISPLAY first.
 * The first test runs with DISPLAY unset and only checks that every call stays harmless.
 */
#include "platform/os/X11Windows.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "support/QtPrint.h"
#include "support/StandIns.h"
#include "support/XProbe.h"

using platform::os::X11Display;
using namespace test_support;

namespace {

// Test programs may run side by side on one X server: each uses classes of its own.
QString UniqueClass(const char* stem) {
  // Appends this process's id, so "TFrmOculta" in process 4242 becomes "TFrmOculta4242".
  return QStringLiteral("%1%2").arg(QLatin1String(stem)).arg(getpid());
}

qsizetype IndexIn(const std::vector<uint32_t>& order, uint32_t window) {
  const auto it = std::find(order.begin(), order.end(), window);
  // Position in the stacking order, higher meaning nearer the top as the checks below assume, or
  // -1 when the window is not listed.
  return it == order.end() ? -1 : it - order.begin();
}

}  // namespace

TEST(X11Display, WithoutADisplayThereAreNoWindows) {
  // A null value makes ScopedEnv unset the variable for this test and restore it afterwards.
  ScopedEnv no_display("DISPLAY", QString());
  X11Display display;
  EXPECT_FALSE(display.Connected());
  EXPECT_EQ(display.FindTopLevelWindow("TFrmPrincipalKOVA8"), std::nullopt);
  EXPECT_FALSE(display.IsVisible(1));
  // Window 1 is an arbitrary id; without a connection these calls must simply return.
  display.ShowMaximized(1);  // nothing to do, nothing raised
  display.BringToFront(1);
}

TEST(X11Display, FindsAHiddenWindowByItsClassAndShowsItMaximised) {
  XProbe probe;
  KOVA_REQUIRE_X_DISPLAY(probe);
  const QString klass = UniqueClass("TFrmOculta");
  XWindowProgramRun hidden(klass, /*shown=*/false);
  ASSERT_NE(hidden.id(), 0u) << hidden.errors().toStdString();

  X11Display display;
  ASSERT_TRUE(display.Connected());
  EXPECT_EQ(display.FindTopLevelWindow(klass), hidden.id());
  // The class part only, exactly as written.
  EXPECT_EQ(display.FindTopLevelWindow(klass.toLower()), std::nullopt);
  EXPECT_EQ(display.FindTopLevelWindow(klass.left(klass.size() - 1)), std::nullopt);
  EXPECT_EQ(display.FindTopLevelWindow(UniqueClass("TFrmNenhuma")), std::nullopt);

  EXPECT_FALSE(display.IsVisible(hidden.id()));
  EXPECT_FALSE(probe.IsViewable(hidden.id()));
  // Both X11Display and the probe must agree that the window was hidden before and is viewable
  // after.
  display.ShowMaximized(hidden.id());
  EXPECT_TRUE(probe.IsViewable(hidden.id()));
  EXPECT_TRUE(display.IsVisible(hidden.id()));
  const QStringList state = probe.NetWmState(hidden.id());
  EXPECT_TRUE(state.contains("_NET_WM_STATE_MAXIMIZED_VERT")) << state.join(' ').toStdString();
  EXPECT_TRUE(state.contains("_NET_WM_STATE_MAXIMIZED_HORZ")) << state.join(' ').toStdString();
}

TEST(X11Display, BringsAWindowToTheFront) {
  XProbe probe;
  KOVA_REQUIRE_X_DISPLAY(probe);
  const QString klass = UniqueClass("TFrmFrente");
  XWindowProgramRun target(klass, /*shown=*/true);
  XWindowProgramRun other(UniqueClass("TFrmOutra"), /*shown=*/true);
  ASSERT_NE(target.id(), 0u) << target.errors().toStdString();
  ASSERT_NE(other.id(), 0u) << other.errors().toStdString();
  // Without a window manager the stacking order is the server's alone, so only then can it be
  // checked directly.
  const bool bare_server = !probe.WindowManagerRunning();
  if (bare_server) {
    const std::vector<uint32_t> before = probe.StackingOrder();
    ASSERT_LT(IndexIn(before, target.id()), IndexIn(before, other.id()));  // the later is on top
  }
  // Started before BringToFront so the activation request sent to the root window is caught.
  probe.WatchRootMessages();

  X11Display display;
  const std::optional<platform::os::WindowId> found = display.FindTopLevelWindow(klass);
  ASSERT_EQ(found, target.id());
  EXPECT_TRUE(display.IsVisible(*found));
  display.BringToFront(*found);

  // The window manager is asked to activate it.
  const std::vector<uint32_t> requests = probe.ActivationRequests();
  EXPECT_NE(std::find(requests.begin(), requests.end(), target.id()), requests.end());
  if (bare_server) {
    // With nobody to honour that request (the bare test server), it is raised and focused.
    const std::vector<uint32_t> order = probe.StackingOrder();
    EXPECT_GT(IndexIn(order, target.id()), IndexIn(order, other.id()));
    EXPECT_EQ(probe.Focus(), target.id());
  }
}
