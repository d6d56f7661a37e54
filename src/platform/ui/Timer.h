// A timer that raises OnTimer every Interval milliseconds while Enabled; a failure that
// escapes the handler goes to the application's exception handler.
#pragma once

#include <functional>
#include <memory>

#include "platform/rtl/Component.h"

class QTimer;

namespace platform::ui {

class TTimer : public rtl::TComponent {
 public:
  explicit TTimer(rtl::TComponent* owner);
  ~TTimer() override;

  int Interval() const { return interval_; }
  void SetInterval(int milliseconds);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  std::function<void(rtl::TComponent*)> OnTimer;

 private:
  void Update();
  std::unique_ptr<QTimer> timer_;
  int interval_ = 1000;
  bool enabled_ = true;
};

}  // namespace platform::ui
