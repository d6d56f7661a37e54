// The progress bar of the update window: a total and a completed count of parts, painted
// as a filled bar with the percentage. Hint is plain storage (the window shows no hints).
#pragma once

#include <QString>

#include "platform/ui/Controls.h"

namespace platform::ui {

class TRzProgressBar : public TControl {
 public:
  TRzProgressBar(rtl::TComponent* owner, QWidget* parent);

  int TotalParts() const { return total_parts_; }
  /// A new total starts the bar again from 0.
  void SetTotalParts(int total);
  int PartsComplete() const { return parts_complete_; }
  /// Capped at TotalParts.
  void SetPartsComplete(int parts);
  /// The painted percentage, 0..100.
  int Percent() const;
  const QString& Hint() const { return hint_; }
  void SetHint(const QString& hint) { hint_ = hint; }

 private:
  int total_parts_ = 0;
  int parts_complete_ = 0;
  QString hint_;
};

}  // namespace platform::ui
