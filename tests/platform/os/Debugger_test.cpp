// The debugger check reads the process's own status: false in a plain run, true in a process
// that a real tracer follows.
#include <gtest/gtest.h>

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/os/Debugger.h"

namespace {

using platform::os::DebuggerPresent;
using platform::os::TracerPidOf;

TEST(Debugger, TracerPidIsReadFromTheStatusText) {
  EXPECT_EQ(TracerPidOf("Name:\tx\nState:\tR\nTracerPid:\t4321\nUid:\t0\n"), 4321);
  EXPECT_EQ(TracerPidOf("Name:\tx\nTracerPid:\t0\n"), 0);
  EXPECT_EQ(TracerPidOf("Name:\tx\n"), 0);
  EXPECT_EQ(TracerPidOf("TracerPid:\tgarbage\n"), 0);
}

TEST(Debugger, PlainRunHasNone) {
  EXPECT_FALSE(DebuggerPresent());
}

TEST(Debugger, TracedChildSeesItsTracer) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The parent becomes this process's tracer, as a debugger would.
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(3);
    _exit(DebuggerPresent() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "ptrace is not permitted here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
