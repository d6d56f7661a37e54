/*
 * Draws the bar itself. A private widget keeps a pointer to its owning TRzProgressBar and asks it
 * for Percent on every paint, while the setters only store the counts and schedule a repaint with
 * update.
 */
#include "platform/ui/ProgressBar.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace platform::ui {
namespace {

// Paints a flat inner border and the filled part, as the owning bar says.
class BarWidget : public QWidget {
 public:
  BarWidget(QWidget* parent, const TRzProgressBar* bar) : QWidget(parent), bar_(bar) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, Qt::white);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const QRect inner = r.adjusted(1, 1, -1, -1);
    // The fill is the percentage of the inner width, truncated: 50 % of 198 pixels fills 99.
    const int filled = inner.width() * bar_->Percent() / 100;
    p.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), QColor(0x00, 0x00, 0x80));
    p.setPen(Qt::black);
    const QString text = QString::number(bar_->Percent()) + u'%';
    p.drawText(inner, Qt::AlignCenter, text);
    // The text is drawn twice, black over the whole bar, then white clipped to the filled part, so
    // it reads on both colours.
    p.setClipRect(QRect(inner.left(), inner.top(), filled, inner.height()));
    p.setPen(Qt::white);
    p.drawText(inner, Qt::AlignCenter, text);
  }

 private:
  const TRzProgressBar* bar_;
};

}  // namespace

TRzProgressBar::TRzProgressBar(rtl::TComponent* owner, QWidget* parent)
    : TControl(owner, new BarWidget(parent, this)) {}

void TRzProgressBar::SetTotalParts(int total) {
  total_parts_ = total;
  parts_complete_ = 0;
  Widget()->update();
}

void TRzProgressBar::SetPartsComplete(int parts) {
  parts_complete_ = std::min(parts, total_parts_);
  Widget()->update();
}

int TRzProgressBar::Percent() const {
  if (total_parts_ <= 0 || parts_complete_ <= 0) return 0;
  // The 64-bit product keeps totals near INT_MAX from overflowing: 2,000,000,000 of 2,147,483,647
  // parts gives 93.
  return int(int64_t(parts_complete_) * 100 / total_parts_);
}

}  // namespace platform::ui
