// The update window: a small borderless, semi-transparent, always-on-top panel that shows what
// the update run is doing, and whose timer starts the run two seconds after the program starts.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "platform/archive/SevenZip.h"
#include "platform/os/Files.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Timer.h"

namespace updater {

/// The launch method setting (key SHELL_MODULO of section KOVA), read when the window is
/// created; empty when the key or the file is missing.
extern QString ShellModulo;

class TFrmAtuModulo : public platform::ui::TForm {
 public:
  explicit TFrmAtuModulo(platform::rtl::TComponent* owner);
  ~TFrmAtuModulo() override;

  // The controls of the layout, owned by the window.
  platform::ui::TPanel* Panel1;
  platform::ui::TLabel* Label1;
  platform::ui::TLabel* lbArquivo;
  platform::ui::TTimer* Timer1;
  platform::ui::TSpeedButton* SpeedButton1;
  platform::ui::TMemo* Memo1;
  platform::ui::TLabel* Label2;
  platform::ui::TLabel* lbArquivo2;
  platform::ui::TImage* Image1;
  platform::ui::TLabel* Label3;
  platform::ui::TLabel* lblDescompact;
  platform::ui::TRzProgressBar* ProgressBar;

  void Timer1Timer(platform::rtl::TComponent* Sender);
  /// The update run: one source phase, the pending installers, then the database-server
  /// installer or the module, and the window closes.
  void SpeedButton1Click(platform::rtl::TComponent* Sender);

  /// Marks the installer that a file about to be replaced asks for (name trimmed, any case).
  /// The installers of the maker's own components are marked only in the maker's domains.
  void MarcaInstaladores(const QString& nome_arquivo);
  /// Installs the archive `arquivo` (a name in the executable folder) of the module `base`
  /// as one change to the folder: every file is unpacked beside its target and checked, then
  /// the module's running copies are ended and the files, a "beta" program that takes the
  /// module's name, and the archive itself are renamed into place together. Never raises.
  /// The archive is read from `caminho` when given (a fetched or copied file that takes the
  /// archive's name last), else from the folder. When it cannot be installed nothing in the
  /// folder changes and nothing is ended, except that the archive goes, so the next run
  /// fetches or copies it again.
  void InstalaCompactado(const QString& arquivo, const QString& base,
                         const QString& caminho = QString());

  /// Unpacks `arquivo` into `destino`, replacing existing files; true when the archive
  /// component reports success. Any failure is raised again as
  /// Exception("Ocorreram problemas!!!\rErro: " + its message).
  bool Descompacta_arquivo(const QString& destino, const QString& arquivo);
  // The archive component's events: the label shows the file being written, the bar how far
  // the archive has got; both let pending messages through so the window repaints.
  void SevenZipPreProgress(platform::rtl::TComponent* Sender, int64_t MaxProgress);
  void SevenZipProgress(platform::rtl::TComponent* Sender, const QString& Filename,
                        int64_t FilePosArc, int64_t FilePosFile);
  void SevenZipAddfile(platform::rtl::TComponent* Sender, const QString& Filename,
                       int64_t Filesize);
  /// The archive component, as FormCreate set it up; null before it and after FormDestroy.
  const platform::archive::TSevenZip* Descompactador() const { return SevenZip.get(); }

 protected:
  void FormCreate(platform::rtl::TComponent* Sender) override;
  void FormDestroy(platform::rtl::TComponent* Sender) override;

  /// The two sources of the run; exactly one of them runs.
  virtual void AtualizaPeloCatalogo();
  virtual void AtualizaPeloCompartilhamento();

  /// Terminal-services mode, taken once at the start of the run.
  bool FTerminalServices = false;
  /// Pending installers: set while the source phase replaces files, run after it.
  bool FAuxlib = false;
  bool FKalden8 = false;
  bool FMirvo8 = false;
  bool FPelta8 = false;
  bool FVordeSetup = false;
  bool FDbSetup = false;
  /// What the source phase has to tell the user, shown in order once the phase is over and
  /// the folder is free for other updaters.
  QStringList FAvisos;

 private:
  /// Creates the archive component and binds its events (raises when 7z cannot be read).
  void CreateSevenZip();

  /// The archive component, made without an owner by FormCreate and freed by FormDestroy.
  std::unique_ptr<platform::archive::TSevenZip> SevenZip;
  /// Connects the update database; a failure leaves it disconnected, without a message.
  void ConectaBancoAtualizacao();
  /// Handles the catalogue row that is current.
  void AtualizaItemCatalogo();
  bool CatalogoDisponivel() const;
  void ExecutaInstaladores();
  /// A progress handler for a fetch or a copy: the bar shows the bytes done against the total
  /// (when known), and pending messages go through at most every 100 ms.
  platform::os::TransferProgress ProgressoTransferencia();
  /// The last unpacking's result, as the archive component gave it.
  int FResultadoExtracao = 0;
  /// Since the unpacking's progress last let pending messages through; invalid before the first.
  QElapsedTimer FUltimaPintura;
  /// Called while another updater does its file work in this folder: the first label says so
  /// (`aguardando` tells whether it already does) and the window goes on repainting.
  void AguardaOutraAtualizacao(bool& aguardando);
};

}  // namespace updater
