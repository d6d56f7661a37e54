// Installing an archive that a source phase placed in the executable folder: the module's
// running copies are ended, the archive is unpacked over the folder, and a "beta" program
// that it carried takes the module's name.
#include "environment/EncerraProcesso.h"
#include "environment/Settings.h"
#include "platform/os/Disk.h"
#include "platform/os/Files.h"
#include "updater/TFrmAtuModulo.h"

namespace updater {

void TFrmAtuModulo::InstalaCompactado(const QString& arquivo, const QString& base,
                                      const QString& caminho) {
  using namespace platform::os;
  const QString exe = environment::ExecutableFolder();
  const QString a = caminho.isEmpty() ? exe + arquivo : caminho;
  lblDescompact->SetCaption(exe + arquivo);
  Repaint();

  // Only the file names are folded; the folder is used as it is.
  const QString l = exe + arquivo.trimmed().toLower();
  const QString x = QString(l).replace(QStringLiteral(".zip"), QStringLiteral(".exe"));
  const QString bx = exe + (QStringLiteral("beta") + arquivo)
                               .trimmed()
                               .toLower()
                               .replace(QStringLiteral(".zip"), QStringLiteral(".exe"));
  try {
    const QString modulo = base.trimmed().toLower();
    if (!FTerminalServices && modulo + QStringLiteral(".exe") != u"rizareraderuri.exe") {
      try {
        environment::EncerraProcesso(base + QStringLiteral(".exe"));
      } catch (...) {
      }
    }
    if (modulo.startsWith(QStringLiteral("beta"))) {
      if (FileExists(l)) DeleteFile(l);
      if (FileExists(x)) DeleteFile(x);
      if (FileExists(a)) DeleteFile(a);
    } else {
      bool extracted = false;
      try {
        extracted = Descompacta_arquivo(exe, a);
      } catch (...) {
      }
      // A failed extraction must not leave the archive looking installed: without it the
      // next run copies or fetches it again and extracts it anew.
      if (!extracted) DeleteFile(a);
    }
    if (FileExists(bx)) {
      // Replacing in one step keeps the module's name present throughout.
      CurrentDisk().Rename(NativePath(bx), NativePath(x));
    }
  } catch (...) {
    // One archive's failure never stops the run.
  }
  lblDescompact->SetCaption(QString());
  ProgressBar->SetPartsComplete(0);
  Repaint();
}

void TFrmAtuModulo::InstalaRecebido(const QString& recebido, const QString& arquivo,
                                    const QString& base) {
  using namespace platform::os;
  const QString destino = environment::ExecutableFolder() + arquivo;
  InstalaCompactado(arquivo, base, recebido);
  if (!FileExists(recebido) ||
      CurrentDisk().Rename(NativePath(recebido), NativePath(destino)) != 0) {
    DeleteFile(recebido);
    DeleteFile(destino);
  }
}

/// A name in the executable folder for a file received but not yet in place; a run that
/// ends before placing it leaves it to the next run's clean-up.
QString NomeRecebido(const QString& arquivo) {
  return environment::ExecutableFolder() + QLatin1String(platform::os::kTempPrefix) +
         QStringLiteral("recebido-") + arquivo;
}

}  // namespace updater
