// The application object: title, forms, the message loop, the exception event and message
// pumping. One per program, reached through Application(). Owns the forms and any component
// created with it as owner, so the exception handler can find them by name.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/Component.h"
#include "platform/rtl/Exception.h"

class QApplication;

namespace platform::ui {

class TForm;

class TApplication : public rtl::TComponent {
 public:
  using ExceptionEvent = std::function<void(rtl::TComponent* sender, const rtl::Exception& e)>;

  TApplication();
  ~TApplication() override;

  /// Starts the window system: the offscreen platform when headless. Call once, first.
  void Initialize(int& argc, char** argv);

  const QString& Title() const { return title_; }
  void SetTitle(const QString& title);

  /// Creates a form owned by the application; the first one becomes the main form. Its
  /// creation handler runs now; a failure there goes to HandleException and the form stays.
  template <class Form>
  Form* CreateForm() {
    auto* form = new Form(this);
    AddForm(form);
    return form;
  }
  TForm* MainForm() const { return main_form_; }

  /// Shows the main form and runs the message loop until the main form closes.
  /// Returns the exit status.
  int Run();
  void Terminate();
  int ExitCode() const { return exit_code_; }
  void SetExitCode(int code) { exit_code_ = code; }

  /// Lets pending window messages (paints, input) through.
  void ProcessMessages();

  /// The exception event; when empty, failures get the default report (an error box).
  ExceptionEvent OnException;

  /// Reports the failure being handled (call inside a catch block): EAbort is dropped,
  /// other failures go to OnException or the default report. Never raises.
  void HandleException(rtl::TComponent* sender);

  /// Runs an event handler, handing any failure that escapes it to HandleException.
  void Dispatch(rtl::TComponent* sender, const std::function<void()>& handler);

  /// A message box owned by the application's window.
  int MessageBox(const QString& text, const QString& caption, unsigned flags);

  /// Frees the forms (running their destruction handlers) and owned components.
  void DestroyComponents();

 private:
  void AddForm(TForm* form);
  void Report(rtl::TComponent* sender, const rtl::Exception& e);
  void ShowException(const rtl::Exception& e);

  std::unique_ptr<QApplication> qt_app_;
  QString title_;
  TForm* main_form_ = nullptr;
  int exit_code_ = 0;
};

/// The program's application object.
TApplication& Application();

}  // namespace platform::ui
