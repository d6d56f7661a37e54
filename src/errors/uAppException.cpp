#include "errors/uAppException.h"

#include "errors/MensagensErroIB.h"
#include "errors/MessageRules.h"
#include "errors/Reconnection.h"
#include "platform/db/DatabaseErrors.h"
#include "platform/os/Debugger.h"
#include "platform/ui/Application.h"

namespace errors {

using platform::rtl::Exception;
using platform::ui::Application;

TfrmAppException* frmAppException = nullptr;

namespace {

void Respond(const Exception& E, bool may_reconnect);

// The reconnection may fail in turn (the server is still away). That failure is shown like
// any other, but without a further reconnection, so it is reported once and never loops.
void ReconnectAndReport(Reconnect variant) {
  try {
    ReconnectSharedConnection(variant);
  } catch (const Exception& second) {
    Respond(second, false);
  } catch (const std::exception& second) {
    Respond(Exception(QString::fromLocal8Bit(second.what())), false);
  } catch (...) {
    Respond(Exception(QStringLiteral("Unknown failure")), false);
  }
}

void Respond(const Exception& E, bool may_reconnect) {
  if (const auto* engine = dynamic_cast<const platform::db::EIBInterBaseError*>(&E)) {
    Trata_ErroIB(*engine);
    return;
  }
  // Only an access violation asks; reading /proc for every failure would be wasted.
  const bool debugger =
      dynamic_cast<const platform::rtl::EAccessViolation*>(&E) && platform::os::DebuggerPresent();
  const Reply reply = ClassifyFailure(E, debugger);
  if (reply.box) Application().MessageBox(reply.box->text, reply.box->title, reply.box->icon);
  if (reply.reconnect != Reconnect::None && may_reconnect) ReconnectAndReport(reply.reconnect);
}

}  // namespace

TfrmAppException::TfrmAppException(platform::rtl::TComponent* owner) : TForm(owner) {
  SetCaption(QStringLiteral("frmAppException"));
  SetClientSize(234, 160);
}

TfrmAppException::~TfrmAppException() {
  if (frmAppException == this) frmAppException = nullptr;
}

void TfrmAppException::AppException(platform::rtl::TComponent* /*Sender*/, const Exception& E) {
  Respond(E, true);
}

void Instala_AppException() {
  if (!frmAppException) {
    frmAppException = new TfrmAppException(&Application());
    frmAppException->DoCreate();
  }
  TfrmAppException* handler = frmAppException;
  Application().OnException = [handler](platform::rtl::TComponent* sender, const Exception& e) {
    handler->AppException(sender, e);
  };
}

}  // namespace errors
