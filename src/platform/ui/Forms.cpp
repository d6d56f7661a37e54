/*
 * Wraps one top-level QWidget per form and forwards the property setters to it. Show centres the
 * window on the primary screen's free area when asked, Close hides it and ends the run when it is
 * the main form, and DoCreate and DoDestroy run the virtual handlers at most once each through the
 * application's Dispatch.
 */
#include "platform/ui/Forms.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/ui/Application.h"

namespace platform::ui {

TForm::TForm(rtl::TComponent* owner) : TComponent(owner), widget_(std::make_unique<QWidget>()) {
  // The form owns the widget through unique_ptr, so Qt must not also delete it when it closes.
  widget_->setAttribute(Qt::WA_DeleteOnClose, false);
}

TForm::~TForm() = default;

void TForm::SetCaption(const QString& caption) {
  widget_->setWindowTitle(caption);
}
QString TForm::Caption() const {
  return widget_->windowTitle();
}
void TForm::SetClientSize(int width, int height) {
  // A fixed size also keeps the user from resizing the window.
  widget_->setFixedSize(width, height);
}
int TForm::ClientWidth() const {
  return widget_->width();
}
int TForm::ClientHeight() const {
  return widget_->height();
}
void TForm::SetBorderless() {
  widget_->setWindowFlag(Qt::FramelessWindowHint, true);
}
void TForm::SetStayOnTop() {
  widget_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void TForm::SetAlphaBlend(int alpha) {
  alpha_ = alpha;
  // The 0..255 value becomes Qt's 0..1 opacity: 128 gives about 0.5, 255 fully opaque.
  widget_->setWindowOpacity(alpha / 255.0);
}

void TForm::SetColor(const QColor& color) {
  QPalette palette = widget_->palette();
  palette.setColor(QPalette::Window, color);
  widget_->setPalette(palette);
  widget_->setAutoFillBackground(true);
}

void TForm::SetFont(const QFont& font) {
  widget_->setFont(font);
}

void TForm::Show() {
  if (centred_) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      // The top-left moves to the area's centre less half the form's size, so a 400x300 form sits
      // 200 pixels left and 150 up of the centre.
      widget_->move(area.center() - QPoint(widget_->width() / 2, widget_->height() / 2));
    }
  }
  widget_->show();
}

bool TForm::Visible() const {
  return widget_->isVisible();
}

void TForm::Close() {
  widget_->hide();
  if (Application().MainForm() == this) Application().Terminate();
}

void TForm::Repaint() {
  if (widget_->isVisible()) widget_->repaint();
}

void TForm::DoCreate() {
  if (created_) return;
  created_ = true;
  Application().Dispatch(this, [this] { FormCreate(this); });
}

void TForm::DoDestroy() {
  // A form whose creation handler never ran gets no destruction handler.
  if (destroyed_ || !created_) return;
  destroyed_ = true;
  Application().Dispatch(this, [this] { FormDestroy(this); });
}

}  // namespace platform::ui
