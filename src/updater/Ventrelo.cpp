// Program entry of the workstation updater ("Atualizador de Terminais").
#include <QStringList>

#include "data/BaseDados.h"
#include "environment/SettingsFolder.h"
#include "errors/uAppException.h"
#include "platform/os/Process.h"
#include "platform/ui/Application.h"
#include "updater/TFrmAtuModulo.h"

int main(int argc, char** argv) {
  // The arguments belong to the module started at the end.
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  platform::os::SetCommandLineArguments(arguments);
  // The executable folder is fixed before anything can replace the program file.
  if (platform::os::ExecutablePath().isEmpty()) return 1;
  environment::SetExceptionHandlerInstaller(&errors::Instala_AppException);

  platform::ui::TApplication& application = platform::ui::Application();
  // Every argument is the module's: the window system gets none of them to act on.
  static int toolkit_argc = 1;
  static char* toolkit_argv[] = {argv[0], nullptr};
  application.Initialize(toolkit_argc, toolkit_argv);
  application.SetTitle(QStringLiteral("Atualizador de Terminais"));
  data::dm = new data::Tdm(&application);
  application.CreateForm<updater::TFrmAtuModulo>();
  errors::frmAppException = application.CreateForm<errors::TfrmAppException>();
  return application.Run();
}
