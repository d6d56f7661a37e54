// Installing an archive that a source phase fetched or copied into the executable folder, as
// one change to the folder: every file it carries is first unpacked beside its target and
// checked, then the module's running copies are ended and everything is renamed into place
// together, the archive last. A run that dies half-way leaves a journal that the next run
// finishes, so the folder holds the whole old set of files or the whole new one.
#include <QCryptographicHash>
#include <QElapsedTimer>

#include "environment/EncerraProcesso.h"
#include "environment/Settings.h"
#include "platform/os/Disk.h"
#include "platform/os/FileTransaction.h"
#include "platform/os/Files.h"
#include "platform/os/FolderNames.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Trim.h"
#include "updater/FileNames.h"
#include "updater/RunRecord.h"
#include "updater/TFrmAtuModulo.h"

namespace updater {
namespace {

// Ends the module's running copies before its files are replaced; nothing is ended in
// terminal-services mode, or for the one module that other users' sessions keep open.
void EncerraModulo(bool terminal_services, const QString& base) {
  const QString modulo = platform::rtl::Trim(base).toLower();
  if (terminal_services || modulo + QStringLiteral(".exe") == u"rizareraderuri.exe") return;
  try {
    environment::EncerraProcesso(base + QStringLiteral(".exe"));
  } catch (...) {
    // Not being able to end it does not stop the installation.
  }
}

}  // namespace

void TFrmAtuModulo::InstalaCompactado(const QString& arquivo, const QString& base,
                                      const QString& caminho) {
  using namespace platform::os;
  const QString exe = environment::ExecutableFolder();
  const QString destino = exe + arquivo;
  const QString a = caminho.isEmpty() ? destino : caminho;
  lblDescompact->SetCaption(destino);
  Repaint();

  // Only the file names are folded; the folder is used as it is.
  const QString l = exe + platform::rtl::Trim(arquivo).toLower();
  const QString x = QString(l).replace(QStringLiteral(".zip"), QStringLiteral(".exe"));
  const QString bx = exe + platform::rtl::Trim(QStringLiteral("beta") + arquivo)
                               .toLower()
                               .replace(QStringLiteral(".zip"), QStringLiteral(".exe"));
  record::FileEvent evento(arquivo, QStringLiteral("unpacked"));
  QElapsedTimer clock;
  clock.start();
  try {
    if (platform::rtl::Trim(base).toLower().startsWith(QStringLiteral("beta"))) {
      // A beta module's archive is never unpacked: it and the module's program go.
      EncerraModulo(FTerminalServices, base);
      if (FileExists(l)) DeleteFile(l);
      if (FileExists(x)) DeleteFile(x);
      if (FileExists(a)) DeleteFile(a);
      if (FileExists(bx)) CurrentDisk().Rename(NativePath(bx), NativePath(x));
    } else {
      evento.from = record::VersionOf(x);
      evento.bytes = FileSize(a);
      // The update lock is held: the folders written are read once, not once per file.
      KeepFolderNames names;
      FileTransaction install(exe);

      // 1. Stage: every file of the archive is unpacked beside its target, flushed and
      // checked; the folder's files stay as they are and nothing is ended yet.
      bool staged = false;
      if (SevenZip) SevenZip->SetStaging(&install);
      try {
        staged = Descompacta_arquivo(exe, a);
        if (!staged) evento.error = platform::archive::ExtractResultText(FResultadoExtracao);
      } catch (const platform::rtl::Exception& e) {
        evento.error = e.Message();
      }
      if (SevenZip) SevenZip->SetStaging(nullptr);

      // 2. Commit: the module's running copies are ended, then the journal is written and
      // the files renamed into place, a "beta" program over the module's own, and the
      // archive last, so it looks installed only once its files are.
      bool committed = false;
      if (staged) {
        EncerraModulo(FTerminalServices, base);
        install.AddMove(bx, x);
        if (ResolvePath(a) != ResolvePath(destino)) install.AddMove(a, destino);
        try {
          install.Commit();
          committed = true;
        } catch (const platform::rtl::Exception& e) {
          evento.error = e.Message();
        }
      }

      // An archive that cannot be installed must not look installed: without it the next
      // run copies or fetches it again.
      if (!committed) {
        install.Discard();
        DeleteFile(a);
        DeleteFile(destino);
        evento.action = QStringLiteral("failed");
      } else {
        evento.to = record::VersionOf(x);
      }
      evento.ms = clock.elapsed();
      record::File(evento);
    }
  } catch (const platform::rtl::Exception& e) {
    // One archive's failure never stops the run.
    evento.action = QStringLiteral("failed");
    evento.error = e.Message();
    record::File(evento);
  } catch (...) {
    evento.action = QStringLiteral("failed");
    evento.error = QStringLiteral("falha inesperada");
    record::File(evento);
  }
  lblDescompact->SetCaption(QString());
  ProgressBar->SetPartsComplete(0);
  Repaint();
}

/// A name in the executable folder for a file received but not yet in place; a run that
/// ends before placing it leaves it to the next run's clean-up.
QString NomeRecebido(const QString& arquivo) {
  // A name too long to take the prefix goes by its hash.
  const QString prefixo = QLatin1String(platform::os::kTempPrefix) + QStringLiteral("recebido-");
  const QString nome =
      (prefixo + arquivo).toUtf8().size() <= 255
          ? arquivo
          : QString::fromLatin1(
                QCryptographicHash::hash(arquivo.toUtf8(), QCryptographicHash::Sha1).toHex());
  return environment::ExecutableFolder() + prefixo + nome;
}

}  // namespace updater
