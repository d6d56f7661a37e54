/*
 * Wraps Qt widgets as owned components. Each control's constructor creates its widget under the
 * given parent and hands it to TControl, which holds it through a QPointer so it reads as null
 * once Qt's parent chain has freed it. Geometry, visibility and font calls forward to that widget,
 * and subclasses keep a typed pointer to the same widget for their own calls. The flat button
 * sends Qt clicks through the application's Dispatch, so a failing OnClick reaches the exception
 * handler instead of Qt.
 */
#include "platform/ui/Controls.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QWidget>

#include "platform/ui/Application.h"

namespace platform::ui {

TControl::TControl(rtl::TComponent* owner, QWidget* widget) : TComponent(owner), widget_(widget) {}

TControl::~TControl() {
  // A control whose parent window still exists is freed with it; otherwise free it here.
  if (widget_ && !widget_->parent()) delete widget_.data();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  widget_->setGeometry(left, top, width, height);
}
int TControl::Left() const {
  return widget_->x();
}
int TControl::Top() const {
  return widget_->y();
}
int TControl::Width() const {
  return widget_->width();
}
int TControl::Height() const {
  return widget_->height();
}
void TControl::SetVisible(bool visible) {
  widget_->setVisible(visible);
}
bool TControl::Visible() const {
  // isHidden rather than isVisible: a control not explicitly hidden reports visible even while its
  // window is not shown yet.
  return !widget_->isHidden();
}

void TControl::SetFontColor(const QColor& color) {
  QPalette palette = widget_->palette();
  // Both roles are set because a label draws with WindowText while the text box draws with Text.
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  widget_->setPalette(palette);
}

void TControl::SetFontBold(bool bold) {
  QFont font = widget_->font();
  font.setBold(bold);
  widget_->setFont(font);
}

QColor TControl::FontColor() const {
  return widget_->palette().color(QPalette::WindowText);
}
bool TControl::FontBold() const {
  return widget_->font().bold();
}

TPanel::TPanel(rtl::TComponent* owner, QWidget* parent) : TControl(owner, new QFrame(parent)) {
  auto* frame = static_cast<QFrame*>(Widget());
  frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  frame->setLineWidth(1);
}

void TPanel::SetColor(const QColor& color) {
  QPalette palette = Widget()->palette();
  palette.setColor(QPalette::Window, color);
  Widget()->setPalette(palette);
  // Without auto-fill the frame does not paint its Window colour and the parent shows through.
  Widget()->setAutoFillBackground(true);
}

TLabel::TLabel(rtl::TComponent* owner, QWidget* parent)
    : TControl(owner, new QLabel(parent)), label_(static_cast<QLabel*>(Widget())) {
  label_->setTextFormat(Qt::PlainText);
}

QString TLabel::Caption() const {
  return label_->text();
}

void TLabel::SetCaption(const QString& caption) {
  label_->setText(caption);
  // Refitting after each caption means a width or height set earlier through SetBounds is replaced
  // by the text's size; the position stays.
  label_->adjustSize();
}

TImage::TImage(rtl::TComponent* owner, QWidget* parent)
    : TControl(owner, new QLabel(parent)), label_(static_cast<QLabel*>(Widget())) {}

void TImage::SetPicture(const QPixmap& picture) {
  label_->setPixmap(picture);
  // resize keeps the position and matches the label to the picture, so a smaller picture shrinks
  // the control.
  label_->resize(picture.size());
}

TSpeedButton::TSpeedButton(rtl::TComponent* owner, QWidget* parent)
    : TControl(owner, new QToolButton(parent)) {
  auto* button = static_cast<QToolButton*>(Widget());
  button->setAutoRaise(true);
  // Only a Qt click goes through Dispatch; calling Click directly lets the handler's failure reach
  // the caller.
  QObject::connect(button, &QToolButton::clicked,
                   [this] { Application().Dispatch(this, [this] { Click(); }); });
}

void TSpeedButton::Click() {
  if (OnClick) OnClick(this);
}

TMemo::TMemo(rtl::TComponent* owner, QWidget* parent)
    : TControl(owner, new QPlainTextEdit(parent)), edit_(static_cast<QPlainTextEdit*>(Widget())) {}

// The memo's text holds every line followed by its line break, so an empty line is one line
// and no text is no line.
QStringList TMemo::Lines() const {
  // Example: "a\nb\n" splits into "a", "b", ""; "" gives one empty item, and "\n" gives two; in
  // each case the trailing empty item is dropped, leaving 2, 0 and 1 lines.
  QStringList lines = edit_->toPlainText().split(u'\n');
  if (lines.last().isEmpty()) lines.removeLast();
  return lines;
}

void TMemo::SetLines(const QStringList& lines) {
  QString text;
  // Every line, the last included, gets its break, so Lines after SetLines returns the same list.
  for (const QString& line : lines) text += line + u'\n';
  edit_->setPlainText(text);
}

}  // namespace platform::ui
