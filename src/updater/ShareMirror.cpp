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
#include "updater/UpdatePlan.h"

namespace updater {

void TFrmAtuModulo::AtualizaPeloCompartilhamento() {
  using namespace platform::os;
  const QString origem = OrigemCompartilhamento();

  Memo1->SetLines({});
  Memo1->SetLines(CarregaListaModulos(CaminhoListaModulos()));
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
    const Decisao decisao = DecideLinhaModulo(m, origem, exe);
    if (decisao.acao == Acao::Recusar) record::Refused(decisao.nome, decisao.motivo);
    if (decisao.acao != Acao::Buscar) continue;
    const QString sz = origem + m.Z;
    const QString lz = exe + m.Z;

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
