// The update run: the click handler the window's timer fires once.
#include <QStringList>

#include "data/BaseDados.h"
#include "environment/MakerDomains.h"
#include "environment/Settings.h"
#include "platform/os/FileTransaction.h"
#include "platform/os/Files.h"
#include "platform/os/FolderLock.h"
#include "platform/os/Process.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "updater/ModuleLaunch.h"
#include "updater/TFrmAtuModulo.h"

namespace updater {
namespace {

const QString kInstallerArguments = QStringLiteral(" /SILENT /NORESTART");
const QString kAguardando = QStringLiteral("Aguardando outra atualização neste computador...");

void ProcessaMensagens() {
  platform::ui::Application().ProcessMessages();
}

}  // namespace

bool TFrmAtuModulo::CatalogoDisponivel() const {
  // The data module decided when the window connected it at start-up.
  return data::dm && data::dm->conexaoTabEXE_OK;
}

void TFrmAtuModulo::MarcaInstaladores(const QString& nome_arquivo) {
  const QString n = nome_arquivo.trimmed().toUpper();
  if (n == u"DBSETUP.EXE") FDbSetup = true;
  if (n == u"AUXLIB.EXE") FAuxlib = true;
  if (n == u"VORDESETUP.EXE") FVordeSetup = true;
  // The maker's own components are installed only on the maker's workstations; elsewhere
  // the files are still replaced.
  if (environment::InMakerDomains()) {
    if (n == u"KALDEN8.EXE") FKalden8 = true;
    if (n == u"MIRVO8.EXE") FMirvo8 = true;
    if (n == u"PELTA8.EXE") FPelta8 = true;
  }
}

void TFrmAtuModulo::ExecutaInstaladores() {
  const QString folder = environment::ExecutableFolder();
  const struct {
    bool pending;
    const char* installer;
  } installers[] = {{FAuxlib, "AUXLIB.exe"},
                    {FKalden8, "KALDEN8.exe"},
                    {FMirvo8, "MIRVO8.exe"},
                    {FPelta8, "PELTA8.exe"},
                    {FVordeSetup, "VORDESETUP.exe"}};
  // One after the other: an installer may need what the previous one installed. Another
  // user's updater may be running the same one: it runs again only once that one has ended.
  for (const auto& i : installers) {
    if (!i.pending) continue;
    const platform::os::FolderLock lock(
        folder, platform::os::InstallerLockName(QLatin1String(i.installer)), ProcessaMensagens);
    CreateProcessAndWait(folder + QLatin1String(i.installer), kInstallerArguments, SW_SHOW, true);
  }
}

void TFrmAtuModulo::AguardaOutraAtualizacao(bool& aguardando) {
  if (!aguardando) {
    aguardando = true;
    Label1->SetCaption(kAguardando);
    Repaint();
  }
  ProcessaMensagens();
}

void TFrmAtuModulo::SpeedButton1Click(platform::rtl::TComponent* /*Sender*/) {
  Timer1->SetEnabled(false);

  FTerminalServices = environment::EmTerminalServices();
  FAuxlib = FKalden8 = FMirvo8 = FPelta8 = FVordeSetup = FDbSetup = false;
  FAvisos.clear();

  {
    // Updaters started together on one folder (a terminal server's users logging on) take
    // turns at the file work; the next one then finds little or nothing left to do. The lock
    // covers the file work only, never a message box, an installer or the module, so no user
    // waits on another's. It goes with this process however it ends, and so may its
    // temporary files, which the next run removes.
    const QString rotulo = Label1->Caption();
    bool aguardando = false;
    platform::os::FolderLock lock(environment::ExecutableFolder(),
                                  QLatin1String(platform::os::kUpdateLockName),
                                  [&] { AguardaOutraAtualizacao(aguardando); });
    if (aguardando) {
      Label1->SetCaption(rotulo);
      Repaint();
    }
    // An archive installation that a killed run left half-done is finished before anything
    // else looks at the folder; then what that run left unfinished is cleared.
    platform::os::FileTransaction::Recover(environment::ExecutableFolder());
    platform::os::RemoveStaleTempFiles(environment::ExecutableFolder());

    if (CatalogoDisponivel())
      AtualizaPeloCatalogo();
    else
      AtualizaPeloCompartilhamento();
  }

  for (const QString& aviso : FAvisos)
    platform::ui::Application().MessageBox(aviso, platform::ui::Application().Title(),
                                           platform::ui::MB_OK);
  ExecutaInstaladores();
  platform::os::DeleteFile(environment::ExecutableFolder() + QStringLiteral("ATUALIZA.DAT"));

  if (FDbSetup) {
    // The database server is being installed: the module cannot run before it is done. The
    // installer is not waited for; it keeps its lock for as long as it runs.
    const platform::os::FolderLock lock(environment::ExecutableFolder(),
                                        platform::os::InstallerLockName(QStringLiteral("DBSETUP.exe")),
                                        ProcessaMensagens);
    CreateProcessAndWait(environment::ExecutableFolder() + QStringLiteral("DBSETUP.exe"),
                         kInstallerArguments, SW_SHOW, false, lock.Descriptor());
    Close();
    return;
  }

  const QStringList arguments = platform::os::CommandLineArguments();
  if (!arguments.isEmpty() && arguments.first() == u"TESOURARIRA")
    Abre_modulo(QStringLiteral("TesourariaKOVA8.exe"), QStringLiteral("TFrmPrincipalTesouraria"));
  else
    Abre_modulo(QStringLiteral("KOVA8.exe"), QStringLiteral("TFrmPrincipalKOVA8"));
  Close();
}

}  // namespace updater
