// A test fixture for code that runs as the updater program does: its program file "lives" in a
// scratch folder (so the settings and every file of the run are there), it has no arguments
// of its own, and the message boxes it shows are recorded in `boxes_` instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "platform/os/Process.h"
#include "platform/ui/MessageBox.h"
#include "support/TempDir.h"

namespace test_support {

class ScratchProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::os::ActAsProgramAt(tmp_.file("Ventrelo"));
    platform::os::SetCommandLineArguments({});
    platform::ui::SetMessageBoxObserver(
        [this](const platform::ui::MessageBoxRecord& box) { boxes_.push_back(box.text); });
  }
  void TearDown() override {
    platform::ui::SetMessageBoxObserver({});
    platform::os::SetCommandLineArguments({});
    platform::os::ActAsProgramAt({});
  }

  TempDir tmp_;
  std::vector<QString> boxes_;
};

}  // namespace test_support
