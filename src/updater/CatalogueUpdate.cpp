// The catalogue phase of the update run: every file of the update database's catalogue whose
// copy in the executable folder is missing or carries another version is fetched, its
// installer marked and, for an archive, installed.
#include <QElapsedTimer>

#include "data/BaseDados.h"
#include "environment/Settings.h"
#include "platform/os/Files.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Trim.h"
#include "updater/FileNames.h"
#include "updater/RunRecord.h"
#include "updater/TFrmAtuModulo.h"
#include "updater/UpdatePlan.h"

namespace updater {

namespace {

const QString kArquivoSalvo = QStringLiteral(
    "SELECT CODIGO, ARQUIVOSALVO, NOMEARQSALVO, EXTARQSALVO FROM ATUALIZACAO WHERE CODIGO = "
    ":CODIGO");

QString Text(data::TFDQuery* q, const char* field) {
  return platform::rtl::Trim(q->FieldByName(QLatin1String(field))->AsString());
}

}  // namespace

void TFrmAtuModulo::AtualizaPeloCatalogo() {
  data::TFDQuery* catalogo = data::dm->sqlTabEXE;
  catalogo->Close();
  catalogo->SetSQL(kConsultaCatalogo);
  catalogo->Open();
  if (catalogo->RecordCount() > 0) {
    catalogo->First();
    while (!catalogo->Eof()) {
      AtualizaItemCatalogo();
      catalogo->Next();
    }
  }
  catalogo->Close();
}

void TFrmAtuModulo::AtualizaItemCatalogo() {
  using namespace platform::os;
  data::TFDQuery* catalogo = data::dm->sqlTabEXE;
  const LinhaCatalogo linha = LinhaDaConsulta(*catalogo);
  const Decisao decisao = DecideLinhaCatalogo(linha, environment::ExecutableFolder());
  if (decisao.acao == Acao::Ignorar) return;
  lbArquivo->SetCaption(linha.descricao);
  Repaint();
  if (decisao.acao == Acao::Recusar) record::Refused(decisao.nome, decisao.motivo);
  if (decisao.acao != Acao::Buscar) return;

  const QString& arquivo = linha.arquivo;
  const QString& nome_salvo = linha.nome_salvo;
  const QString& ext_salvo = linha.ext_salvo;
  const QString& versao = linha.versao;
  const QString exe = environment::ExecutableFolder();
  const QString s = exe + nome_salvo + ext_salvo;
  const QString t = exe + arquivo;

  MarcaInstaladores(arquivo);
  lbArquivo2->SetCaption(nome_salvo + ext_salvo);
  Repaint();

  // The stored copy is replaced whole when the fetch succeeds and kept as it was otherwise;
  // an archive waits under a name of its own until it is unpacked.
  const bool compactado = ext_salvo.toLower() == u".zip";
  record::FileEvent evento(nome_salvo + ext_salvo, QStringLiteral("fetched"));
  evento.from = record::VersionOf(t);
  if (const QString v = platform::rtl::Trim(versao); !v.isEmpty() && v != u"0") evento.to = v;
  QElapsedTimer clock;
  clock.start();
  QString recebido, nome_recebido;
  bool buscado = false, refused = false;
  data::TFDQuery* blob = data::dm->sqlTabEXEblob;
  try {
    blob->Close();
    blob->SetSQL(kArquivoSalvo);
    blob->ParamByName(QStringLiteral("CODIGO"))
        .SetAsString(catalogo->FieldByName(QStringLiteral("CODIGO"))->AsString());
    blob->Open();
    if (blob->IsEmpty()) {
      evento.error = QStringLiteral("a linha do catálogo não existe mais");
    } else {
      nome_recebido = Text(blob, "NOMEARQSALVO") + Text(blob, "EXTARQSALVO");
      const platform::db::TField* arquivo_salvo = blob->FieldByName(QStringLiteral("ARQUIVOSALVO"));
      if (!IsNameForTheFolder(nome_recebido)) {
        refused = true;
        record::Refused(nome_recebido);
      } else if (arquivo_salvo->IsNull()) {
        // A row without its stored file has nothing to give: what is in the folder stays.
        evento.error = QStringLiteral("a linha do catálogo não tem o arquivo gravado");
      } else {
        recebido = compactado ? NomeRecebido(nome_recebido) : exe + nome_recebido;
        arquivo_salvo->SaveToFile(recebido, ProgressoTransferencia());
        buscado = FileExists(recebido);
        if (!buscado) evento.error = QStringLiteral("o arquivo não foi gravado");
      }
    }
    blob->Close();
  } catch (const platform::rtl::Exception& e) {
    evento.error = e.Message();
    try {
      blob->Close();
    } catch (const platform::rtl::Exception&) {
    }
  }
  ProgressBar->SetPartsComplete(0);
  if (!buscado) {
    evento.action = QStringLiteral("failed");
    if (!refused) record::File(evento);
    // A stored copy that is not the target itself goes, so that the next run fetches the
    // row again; a program that is its own stored copy stays usable in its old version.
    if (ResolvePath(s) != ResolvePath(t)) DeleteFile(s);
    return;
  }
  evento.bytes = FileSize(recebido);
  evento.ms = clock.elapsed();
  if (!compactado) evento.to = evento.to ? evento.to : record::VersionOf(t);
  record::File(evento);
  if (compactado) InstalaCompactado(nome_recebido, nome_salvo, recebido);
}

}  // namespace updater
