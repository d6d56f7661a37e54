#include "platform/ui/Timer.h"

#include <QTimer>

#include "platform/ui/Application.h"

namespace platform::ui {

TTimer::TTimer(rtl::TComponent* owner) : TComponent(owner), timer_(std::make_unique<QTimer>()) {
  // To the millisecond: a coarse timer may fire up to 5 % early or late.
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    if (OnTimer) Application().Dispatch(this, [this] { OnTimer(this); });
  });
  Update();
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(int milliseconds) {
  interval_ = milliseconds;
  Update();
}

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Update();
}

void TTimer::Update() {
  timer_->stop();
  if (enabled_ && interval_ > 0) timer_->start(interval_);
}

}  // namespace platform::ui
