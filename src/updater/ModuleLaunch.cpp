/*
 * Starts programs from Windows-style command lines without a shell, and raises or starts the
 * module. StartCommandLine splits a command line into a program and its arguments and passes them
 * to StartProgram. CreateProcessAndWait builds the quoted line, starts it in the program's own
 * folder and can wait for its exit status. Abre_modulo first looks for the module's top-level
 * window; only when there is none does it check the file and start it, using ShellOpen or
 * CreateProcessSimple depending on ShellModulo.
 */
#include "updater/ModuleLaunch.h"

#include <QStringList>

#include "environment/Settings.h"
#include "platform/os/CommandLine.h"
#include "platform/os/Files.h"
#include "platform/os/Process.h"
#include "platform/os/Shell.h"
#include "platform/os/Spawn.h"
#include "platform/os/X11Windows.h"
#include "platform/rtl/Trim.h"
#include "platform/ui/MessageBox.h"
#include "updater/TFrmAtuModulo.h"

namespace updater {
namespace {

// A Windows command line cut into the program and its arguments; no shell reads it.
pid_t StartCommandLine(const QString& command_line, const QString& working_folder,
                       int passed_file = -1) {
  const QStringList argv = platform::os::SplitCommandLine(command_line);
  // A line that splits into nothing gives -1, which every caller here reads as not started.
  if (argv.isEmpty()) return -1;
  platform::os::SpawnRequest request;
  request.program = argv.first();
  request.arguments = argv.mid(1);
  request.working_folder = working_folder;
  request.passed_file = passed_file;
  return platform::os::StartProgram(request);
}

QString FolderPart(const QString& path) {
  // With no delimiter in the path, lastIndexOf gives -1 and left(0) gives an empty string, so the
  // folder is left unset.
  return path.left(path.lastIndexOf(platform::os::kPathDelim) + 1);
}

}  // namespace

bool CreateProcessAndWait(const QString& arquivo, const QString& parametros, int /*modo*/,
                          bool espera, int lock, int* estado) {
  QString command_line = u'"' + arquivo + u'"';
  // Parameters made only of blanks add nothing; otherwise they are appended as given, untrimmed.
  if (!platform::rtl::Trim(parametros).isEmpty()) command_line += u' ' + parametros;
  const pid_t pid = StartCommandLine(command_line, FolderPart(arquivo), lock);
  if (pid <= 0) return false;
  if (espera) {
    const int status = platform::os::WaitForProgram(pid);
    // When the program is not waited for, `estado` is left untouched.
    if (estado) *estado = status;
  }
  return true;
}

bool CreateProcessSimple(const QString& cmd) {
  return StartCommandLine(cmd, QString()) > 0;
}

AberturaModulo Abre_modulo(const QString& programa, const QString& janela) {
  {
    platform::os::X11Display display;
    if (const std::optional<platform::os::WindowId> window = display.FindTopLevelWindow(janela)) {
      if (!display.IsVisible(*window)) display.ShowMaximized(*window);
      display.BringToFront(*window);
      return AberturaModulo::Trazido;
    }
  }

  const QString p = environment::ExecutableFolder() + programa;
  if (!platform::os::FileExists(p)) {
    platform::ui::ShowMessageBox(
        QStringLiteral("O arquivo ") + p + QStringLiteral(" não foi encontrado!"),
        QStringLiteral("ATENÇÃO"), platform::ui::MB_OK | platform::ui::MB_ICONINFORMATION);
    return AberturaModulo::Ausente;
  }
  QString a;
  // Each argument gets a leading blank, which separates the first one from the quoted program;
  // ShellOpen gets the text trimmed.
  for (const QString& argument : platform::os::CommandLineArguments()) a += u' ' + argument;
  bool started;
  // An exact, case-sensitive match against the setting read in FormCreate.
  if (ShellModulo == u"WIN2000")
    started = platform::os::ShellOpen(p, platform::rtl::Trim(a), QString());
  else
    started = CreateProcessSimple(u'"' + p + u'"' + a);
  return started ? AberturaModulo::Iniciado : AberturaModulo::Falhou;
}

}  // namespace updater
