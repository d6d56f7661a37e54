// The update window: a small borderless, semi-transparent, always-on-top panel that shows what
// the update run is doing, and whose timer starts the run two seconds after the program starts.
#pragma once

#include <QString>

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

 private:
  /// Connects the update database; a failure leaves it disconnected, without a message.
  void ConectaBancoAtualizacao();
  bool CatalogoDisponivel() const;
  void ExecutaInstaladores();
};

}  // namespace updater
