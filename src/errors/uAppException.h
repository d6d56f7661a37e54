// The application-wide exception handler: every failure that escapes an event handler ends
// here and is turned into a Portuguese message box, or into nothing for a few.
#pragma once

#include "platform/rtl/Exception.h"
#include "platform/ui/Forms.h"

namespace errors {

/// A form with no controls that only carries the handler; it is never shown and keeps no
/// state, so any instance answers alike.
class TfrmAppException : public platform::ui::TForm {
 public:
  explicit TfrmAppException(platform::rtl::TComponent* owner);
  ~TfrmAppException() override;

  /// Shows the failure to the user: engine failures by their status code, other database
  /// failures and the rest by class and by the library phrases in their message. After a lost
  /// connection it closes and reopens the shared connection "Conexao" of "dm", if there is
  /// one; a failure of that is shown once. Shows zero, one or two boxes; raises nothing.
  void AppException(platform::rtl::TComponent* Sender, const platform::rtl::Exception& E);
};

/// The current handler object; empty until the first Instala_AppException.
extern TfrmAppException* frmAppException;

/// Creates the handler object if there is none (owned by the application object) and binds
/// the application's exception event to it. Every call rebinds.
void Instala_AppException();

}  // namespace errors
