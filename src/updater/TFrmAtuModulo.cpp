/*
 * Builds the update window and drives one run from its timer. The constructor lays out the panel,
 * labels, progress bar and picture, puts the button and the hidden memo beyond the 532×133 client
 * area, and starts a 2-second timer bound to Timer1Timer. FormCreate reads SHELL_MODULO, creates
 * the archive component and tries to connect the update database; FormDestroy frees the archive
 * component. A timer tick opens the run's record, runs the update through the button's click and
 * closes the record with the application's exit code.
 */
#include "updater/TFrmAtuModulo.h"

#include <QFont>

#include "data/BaseDados.h"
#include "environment/Settings.h"
#include "platform/os/IniFile.h"
#include "platform/ui/Application.h"
#include "updater/RunRecord.h"
#include "updater/WindowPicture.h"

namespace updater {

using namespace platform::ui;

// Written in FormCreate and read by Abre_modulo to choose how the module is started.
QString ShellModulo;

namespace {

// Every label is bold and in the given colour; only its position is set.
TLabel* MakeLabel(TFrmAtuModulo* form, QWidget* parent, const char* name, int left, int top,
                  const QString& caption, const QColor& color) {
  auto* label = new TLabel(form, parent);
  label->SetName(QLatin1String(name));
  label->SetFontColor(color);
  label->SetFontBold(true);
  label->SetBounds(left, top, 0, 0);
  label->SetCaption(caption);
  return label;
}

}  // namespace

TFrmAtuModulo::TFrmAtuModulo(platform::rtl::TComponent* owner) : TForm(owner) {
  SetName(QStringLiteral("FrmAtuModulo"));
  SetCaption(QStringLiteral("Verificando Atualizações de Módulos..."));
  SetClientSize(532, 133);
  SetPositionScreenCenter();
  SetBorderless();
  SetStayOnTop();
  SetAlphaBlend(120);
  SetColor(Qt::white);
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);  // 8 points at 96 dpi
  SetFont(font);

  Panel1 = new TPanel(this, Widget());
  Panel1->SetName(QStringLiteral("Panel1"));
  Panel1->SetBounds(0, 0, 532, 133);
  Panel1->SetColor(Qt::white);
  QWidget* panel = Panel1->Widget();

  const QColor navy(0x00, 0x00, 0x80), blue(0x00, 0x00, 0xFF);
  const QString dots = QStringLiteral("...");
  Label1 =
      MakeLabel(this, panel, "Label1", 11, 6, QStringLiteral("Verificando Arquivos .ZIP:"), navy);
  lbArquivo = MakeLabel(this, panel, "lbArquivo", 18, 23, dots, blue);
  Label2 = MakeLabel(this, panel, "Label2", 11, 38, QStringLiteral("Copiando:"), navy);
  lbArquivo2 = MakeLabel(this, panel, "lbArquivo2", 18, 55, dots, blue);
  Label3 = MakeLabel(this, panel, "Label3", 11, 70, QStringLiteral("Descompactando:"), navy);
  lblDescompact = MakeLabel(this, panel, "lblDescompact", 18, 87, dots, blue);

  ProgressBar = new TRzProgressBar(this, panel);
  ProgressBar->SetName(QStringLiteral("ProgressBar"));
  ProgressBar->SetBounds(12, 104, 505, 21);

  Image1 = new TImage(this, panel);
  Image1->SetName(QStringLiteral("Image1"));
  Image1->SetBounds(447, 2, 79, 79);
  Image1->SetPicture(UpdateWindowPicture());

  // Below the visible client area: the button only carries the run, the memo the module list.
  SpeedButton1 = new TSpeedButton(this, panel);
  SpeedButton1->SetName(QStringLiteral("SpeedButton1"));
  SpeedButton1->SetBounds(360, 196, 23, 22);
  SpeedButton1->OnClick = [this](platform::rtl::TComponent* sender) { SpeedButton1Click(sender); };

  Memo1 = new TMemo(this, panel);
  Memo1->SetName(QStringLiteral("Memo1"));
  Memo1->SetBounds(168, 196, 185, 41);
  // The memo holds the module list loaded by the share phase, which reads the lines back from it.
  Memo1->SetVisible(false);

  Timer1 = new TTimer(this);
  Timer1->SetName(QStringLiteral("Timer1"));
  // The first tick comes two seconds after construction, when the run starts.
  Timer1->SetInterval(2000);
  Timer1->OnTimer = [this](platform::rtl::TComponent* sender) { Timer1Timer(sender); };
  Timer1->SetEnabled(true);
}

TFrmAtuModulo::~TFrmAtuModulo() = default;

void TFrmAtuModulo::FormCreate(platform::rtl::TComponent* /*Sender*/) {
  const QString folder = environment::DiretorioIni(QStringLiteral("KOVA.INI"));
  {
    // The block closes the ini file before the archive component and the database are set up.
    const platform::os::TIniFile ini(folder + QStringLiteral("Kova.ini"));
    ShellModulo = ini.ReadString(QStringLiteral("KOVA"), QStringLiteral("SHELL_MODULO"), QString());
  }
  // A failure here leaves FormCreate before the database connection is tried.
  CreateSevenZip();
  ConectaBancoAtualizacao();
}

void TFrmAtuModulo::ConectaBancoAtualizacao() {
  // An unreachable update database is no error here: the run then mirrors the shared folder.
  if (!data::dm) return;
  try {
    data::dm->conTabEXE->SetConnected(true);
  } catch (...) {
    // Setting it disconnected leaves a known state; a failure of that is ignored too.
    try {
      data::dm->conTabEXE->SetConnected(false);
    } catch (...) {
    }
  }
}

void TFrmAtuModulo::FormDestroy(platform::rtl::TComponent* /*Sender*/) {
  // After the reset, Descompactador returns null.
  SevenZip.reset();
}

void TFrmAtuModulo::Timer1Timer(platform::rtl::TComponent* /*Sender*/) {
  // The source is recorded before the click, so everything the run records falls within this run.
  record::BeginRun(CatalogoDisponivel() ? QStringLiteral("catalogue") : QStringLiteral("share"));
  try {
    // The click calls the OnClick bound in the constructor, which is SpeedButton1Click.
    SpeedButton1->Click();
  } catch (...) {
    // A failure that stops the run is shown, then the window (which has no close button)
    // closes and the program ends with status 1.
    Application().HandleException(this);
    Timer1->SetEnabled(false);
    Application().SetExitCode(1);
    Close();
  }
  // Reached after success and after failure alike, so the record ends with status 1 when the run
  // failed.
  record::EndRun(Application().ExitCode());
}

}  // namespace updater
