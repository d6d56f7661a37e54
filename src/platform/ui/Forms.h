// Forms: a top-level window with the properties the suite's windows set (client size,
// centred position, no border, stays on top, alpha blending, colour, caption, font) and the
// creation and destruction handlers.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <memory>

#include "platform/rtl/Component.h"

class QWidget;

namespace platform::ui {

class TForm : public rtl::TComponent {
 public:
  explicit TForm(rtl::TComponent* owner);
  ~TForm() override;

  /// The window; controls use it as their parent.
  QWidget* Widget() const { return widget_.get(); }

  void SetCaption(const QString& caption);
  QString Caption() const;
  void SetClientSize(int width, int height);
  int ClientWidth() const;
  int ClientHeight() const;
  /// No border and no border icons.
  void SetBorderless();
  void SetStayOnTop();
  /// Alpha blending with a value of 0..255.
  void SetAlphaBlend(int alpha);
  int AlphaBlendValue() const { return alpha_; }
  void SetColor(const QColor& color);
  void SetFont(const QFont& font);
  /// Centres the window on the screen each time it is shown.
  void SetPositionScreenCenter() { centred_ = true; }

  void Show();
  bool Visible() const;
  /// Hides the window; closing the main form ends the message loop.
  void Close();
  /// Paints the window now, outside the message loop.
  void Repaint();

  /// Runs FormCreate / FormDestroy, each once; failures go to the application's handler.
  void DoCreate();
  void DoDestroy();

 protected:
  virtual void FormCreate(rtl::TComponent* /*Sender*/) {}
  virtual void FormDestroy(rtl::TComponent* /*Sender*/) {}

 private:
  std::unique_ptr<QWidget> widget_;
  int alpha_ = 255;
  bool centred_ = false;
  bool created_ = false;
  bool destroyed_ = false;
};

}  // namespace platform::ui
