#include "errors/uAppException.h"

#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"

namespace errors {

using platform::ui::Application;

TfrmAppException* frmAppException = nullptr;

TfrmAppException::TfrmAppException(platform::rtl::TComponent* owner) : TForm(owner) {
  SetCaption(QStringLiteral("frmAppException"));
  SetClientSize(234, 160);
}

TfrmAppException::~TfrmAppException() {
  if (frmAppException == this) frmAppException = nullptr;
}

void TfrmAppException::AppException(platform::rtl::TComponent* /*Sender*/,
                                    const platform::rtl::Exception& E) {
  Application().MessageBox(QStringLiteral("O seguinte erro ocorreu...\rErro:") + E.Message(),
                           QStringLiteral("Atenção"), platform::ui::MB_ICONINFORMATION);
}

void Instala_AppException() {
  if (!frmAppException) {
    frmAppException = new TfrmAppException(&Application());
    frmAppException->DoCreate();
  }
  TfrmAppException* handler = frmAppException;
  Application().OnException = [handler](platform::rtl::TComponent* sender,
                                        const platform::rtl::Exception& e) {
    handler->AppException(sender, e);
  };
}

}  // namespace errors
