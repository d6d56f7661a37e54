// The controls the update window is made of: panel, label, picture, flat button and memo.
// Each is a component owned by its form and shown inside a parent control or the form.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "platform/rtl/Component.h"

class QLabel;
class QPlainTextEdit;

namespace platform::ui {

/// A visible control: bounds in its parent's client pixels, visibility, font colour and style.
class TControl : public rtl::TComponent {
 public:
  TControl(rtl::TComponent* owner, QWidget* widget);
  ~TControl() override;

  QWidget* Widget() const { return widget_; }
  void SetBounds(int left, int top, int width, int height);
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetVisible(bool visible);
  bool Visible() const;
  void SetFontColor(const QColor& color);
  void SetFontBold(bool bold);
  QColor FontColor() const;
  bool FontBold() const;

 private:
  // Owned through the Qt parent chain (the window may be freed first), or by this object
  // when it has no parent.
  QPointer<QWidget> widget_;
};

/// A panel with a lowered inner bevel; parent of other controls.
class TPanel : public TControl {
 public:
  TPanel(rtl::TComponent* owner, QWidget* parent);
  void SetColor(const QColor& color);
};

/// A text label that sizes itself to its caption.
class TLabel : public TControl {
 public:
  TLabel(rtl::TComponent* owner, QWidget* parent);
  QString Caption() const;
  void SetCaption(const QString& caption);

 private:
  QLabel* label_;
};

/// A picture, sized to the picture.
class TImage : public TControl {
 public:
  TImage(rtl::TComponent* owner, QWidget* parent);
  void SetPicture(const QPixmap& picture);

 private:
  QLabel* label_;
};

/// A flat button; Click() runs OnClick directly, so its failures reach the caller.
class TSpeedButton : public TControl {
 public:
  TSpeedButton(rtl::TComponent* owner, QWidget* parent);
  std::function<void(rtl::TComponent*)> OnClick;
  void Click();
};

/// A multi-line text box holding lines of text.
class TMemo : public TControl {
 public:
  TMemo(rtl::TComponent* owner, QWidget* parent);
  QStringList Lines() const;
  void SetLines(const QStringList& lines);

 private:
  QPlainTextEdit* edit_;
};

}  // namespace platform::ui
