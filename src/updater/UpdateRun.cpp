// The update run: the click handler the window's timer fires once.
#include <QElapsedTimer>
#include <QStringList>

#include "data/BaseDados.h"
#include "environment/MakerDomains.h"
#include "environment/Settings.h"
#include "platform/os/FileTransaction.h"
#include "platform/os/Files.h"
#include "platform/os/FolderLock.h"
#include "platform/os/Process.h"
#include "platform/rtl/Trim.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "updater/ModuleLaunch.h"
#include "updater/RunRecord.h"
#include "updater/TFrmAtuModulo.h"

namespace updater {
namespace {

const QString kInstallerArguments = QStringLiteral(" /SILENT /NORESTART");
const QString kAguardando = QStringLiteral("Aguardando outra atualização neste computador...");

void ProcessaMensagens() {
  platform::ui::Application().ProcessMessages();
}

// Runs an installer of the executable folder under its own lock, so another user's updater
// never runs it at the same time, and records how it ended. One that is not waited for is
// given the lock, which it then holds for as long as it runs.
void RodaInstalador(const QString& installer, bool espera) {
  const QString folder = environment::ExecutableFolder();
  const platform::os::FolderLock lock(folder, platform::os::InstallerLockName(installer),
                                      ProcessaMensagens);
  QElapsedTimer clock;
  clock.start();
  int status = -1;
  const bool started = CreateProcessAndWait(folder + installer, kInstallerArguments, SW_SHOW,
                                            espera, espera ? -1 : lock.Descriptor(), &status);
  const std::optional<int> exit = started && espera ? std::optional<int>(status) : std::nullopt;
  record::Installer(installer, exit, clock.elapsed(), started && !espera);
}

QString AcaoModulo(AberturaModulo abertura) {
  switch (abertura) {
    case AberturaModulo::Trazido:
      return QStringLiteral("raised");
    case AberturaModulo::Iniciado:
      return QStringLiteral("started");
    case AberturaModulo::Ausente:
      return QStringLiteral("missing");
    case AberturaModulo::Falhou:
      break;
  }
  return QStringLiteral("failed");
}

void AbreERegistra(const QString& programa, const QString& janela) {
  record::Module(programa, AcaoModulo(Abre_modulo(programa, janela)));
}

}  // namespace

bool TFrmAtuModulo::CatalogoDisponivel() const {
  // The data module decided when the window connected it at start-up.
  return data::dm && data::dm->conexaoTabEXE_OK;
}

void TFrmAtuModulo::MarcaInstaladores(const QString& nome_arquivo) {
  const QString n = platform::rtl::Trim(nome_arquivo).toUpper();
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
  for (const auto& i : installers)
    if (i.pending) RodaInstalador(QLatin1String(i.installer), true);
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
    // installer is not waited for.
    RodaInstalador(QStringLiteral("DBSETUP.exe"), false);
    Close();
    return;
  }

  const QStringList arguments = platform::os::CommandLineArguments();
  if (!arguments.isEmpty() && arguments.first() == u"TESOURARIRA")
    AbreERegistra(QStringLiteral("TesourariaKOVA8.exe"), QStringLiteral("TFrmPrincipalTesouraria"));
  else
    AbreERegistra(QStringLiteral("KOVA8.exe"), QStringLiteral("TFrmPrincipalKOVA8"));
  Close();
}

}  // namespace updater
