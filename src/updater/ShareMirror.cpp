// The mirror phase of the update run: when the update database cannot be used, the archives
// of the modules named in MODULOS.DAT are copied from the shared executable folder when the
// share holds a newer one, and installed.
#include <QElapsedTimer>

#include "environment/FolderResolver.h"
#include "environment/Settings.h"
#include "platform/os/Files.h"
#include "platform/os/IniFile.h"
#include "platform/rtl/Exception.h"
#include "updater/FileNames.h"
#include "updater/ModuleList.h"
#include "updater/RunRecord.h"
#include "updater/TFrmAtuModulo.h"

namespace updater {

namespace {

bool IsSkipped(const QString& n) {
  const QString upper = n.toUpper();
  return upper == u"VENTRELO.EXE" || upper == u"VENTRELO.ZIP" || upper == u"DBXFB.DLL" ||
         upper == u"DBXFB.ZIP";
}

bool IsArchiveName(const QString& z) {
  const QString upper = z.toUpper();
  return upper.contains(QStringLiteral(".ZIP")) || upper.contains(QStringLiteral(".RAR")) ||
         upper.contains(QStringLiteral(".7Z"));
}

}  // namespace

void TFrmAtuModulo::AtualizaPeloCompartilhamento() {
  using namespace platform::os;
  QString origem;
  {
    const TIniFile ini(environment::DiretorioIni(QStringLiteral("KOVA.INI")) +
                       QStringLiteral("Kova.ini"));
    origem = ini.ReadString(QStringLiteral("COFIG"), QStringLiteral("CAMEXE"), QString());
  }
  if (origem.isEmpty()) origem = environment::RetornaDiretorio(QStringLiteral("EXE"));

  Memo1->SetLines({});
  Memo1->SetLines(CarregaListaModulos(environment::RetornaDiretorio(QStringLiteral("TD")) +
                                      QStringLiteral("MODULOS.DAT")));
  const QStringList lines = Memo1->Lines();
  if (lines.isEmpty()) {
    FAvisos << QStringLiteral("Atenção o Arquivo: ") +
                   environment::RetornaDiretorio(QStringLiteral("TD")) +
                   QStringLiteral("MODULOS.DAT") +
                   QStringLiteral(" não foi carregado, favor atualizar o KALDEN.");
    return;
  }

  const QString exe = environment::ExecutableFolder();
  for (const QString& line : lines) {
    const ModuleLine m = ParseModuleLine(line);
    lbArquivo->SetCaption(m.D);
    Repaint();
    if (IsSkipped(m.N)) continue;
    // A name that would reach outside the executable folder, or replace the running program
    // or the folder's bookkeeping, is not a module of ours.
    if (!IsNameForTheFolder(m.Z) || (!m.N.isEmpty() && !IsNameForTheFolder(m.N))) {
      record::Refused(m.N.isEmpty() ? m.Z : m.N);
      continue;
    }

    const QString sz = origem + m.Z;
    const QString lz = exe + m.Z;
    if (!FileExists(sz)) continue;
    if (FileExists(lz) && FileLastWriteNs(sz) <= FileLastWriteNs(lz)) continue;
    // A link in the share that leads out of it is no file of the share.
    if (!LiesWithin(sz, origem)) {
      record::Refused(m.Z, QStringLiteral("um link leva para fora do compartilhamento"));
      continue;
    }

    MarcaInstaladores(m.N);
    lbArquivo2->SetCaption(sz);
    // A plain file is replaced whole or left as it was. An archive waits under a name of its
    // own until unpacked; the program stays in place until the unpacking replaces it, so
    // neither a failed copy nor a run ended half-way leaves the module missing or the archive
    // looking installed.
    const bool compactado = IsArchiveName(m.Z);
    const QString recebido = compactado ? NomeRecebido(m.Z) : lz;
    record::FileEvent evento(m.Z, QStringLiteral("copied"));
    if (!compactado) evento.from = record::VersionOf(lz);
    QElapsedTimer clock;
    clock.start();
    try {
      CopyFileAtomic(sz, recebido, false, ProgressoTransferencia());
    } catch (const platform::rtl::Exception& e) {
      ProgressBar->SetPartsComplete(0);
      evento.action = QStringLiteral("failed");
      evento.error = e.Message();
      record::File(evento);
      continue;
    }
    ProgressBar->SetPartsComplete(0);
    evento.bytes = FileSize(recebido);
    evento.ms = clock.elapsed();
    if (!compactado) evento.to = record::VersionOf(lz);
    record::File(evento);
    if (compactado) InstalaCompactado(m.Z, m.Z.left(m.Z.lastIndexOf(u'.')), recebido);
  }
}

}  // namespace updater
