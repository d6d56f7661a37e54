#include "platform/ui/Application.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/ui/Forms.h"
#include "platform/ui/MessageBox.h"

namespace platform::ui {

TApplication& Application() {
  static TApplication* application = new TApplication();  // lives until the process ends
  return *application;
}

TApplication::TApplication() {
  SetName(QStringLiteral("Application"));
}

TApplication::~TApplication() = default;

namespace {
// Standard error carries the message boxes of a headless run, one JSON line each; the
// window system's own chatter stays out of it unless asked for.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg || qEnvironmentVariableIsSet("ATUALIZADOR_QT_DEBUG"))
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}
}  // namespace

void TApplication::Initialize(int& argc, char** argv) {
  qInstallMessageHandler(QuietMessages);
  if (IsHeadless()) {
    // Decided once: the offscreen platform set here would otherwise read as a display later.
    setenv("ATUALIZADOR_HEADLESS", "1", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  if (!QCoreApplication::instance()) qt_app_ = std::make_unique<QApplication>(argc, argv);
  QGuiApplication::setQuitOnLastWindowClosed(false);
}

void TApplication::SetTitle(const QString& title) {
  title_ = title;
  if (QCoreApplication::instance()) QGuiApplication::setApplicationDisplayName(title);
}

void TApplication::AddForm(TForm* form) {
  if (!main_form_) main_form_ = form;
  form->DoCreate();
}

int TApplication::Run() {
  if (!main_form_) return exit_code_;
  main_form_->Show();
  if (main_form_->Visible()) QCoreApplication::exec();
  DestroyComponents();
  return exit_code_;
}

void TApplication::Terminate() {
  if (QCoreApplication::instance()) QCoreApplication::exit(exit_code_);
}

void TApplication::ProcessMessages() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void TApplication::HandleException(rtl::TComponent* sender) {
  try {
    throw;
  } catch (const rtl::EAbort&) {
  } catch (const rtl::Exception& e) {
    Report(sender, e);
  } catch (const std::exception& e) {
    Report(sender, rtl::Exception(QString::fromLocal8Bit(e.what())));
  } catch (...) {
    Report(sender, rtl::Exception(QStringLiteral("Unknown failure")));
  }
}

void TApplication::Report(rtl::TComponent* sender, const rtl::Exception& e) {
  if (!OnException) {
    ShowException(e);
    return;
  }
  try {
    OnException(sender, e);
  } catch (...) {
    // The handler is the last resort: nothing it raises may end the program.
  }
}

void TApplication::Dispatch(rtl::TComponent* sender, const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    HandleException(sender);
  }
}

void TApplication::ShowException(const rtl::Exception& e) {
  QString message = e.Message();
  if (!message.isEmpty() && !message.endsWith(u'.')) message += u'.';
  MessageBox(message, title_, MB_ICONERROR);
}

int TApplication::MessageBox(const QString& text, const QString& caption, unsigned flags) {
  return ShowMessageBox(text, caption, flags);
}

void TApplication::DestroyComponents() {
  // Forms run their destruction handlers before anything is freed.
  for (int i = ComponentCount() - 1; i >= 0; --i)
    if (auto* form = dynamic_cast<TForm*>(Components(i))) form->DoDestroy();
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
  main_form_ = nullptr;
}

}  // namespace platform::ui
