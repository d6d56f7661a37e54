// plano: what a run of the updater in an executable folder would fetch or copy, and why,
// decided by the run's own rules on the folder's own settings; nothing is fetched or copied.
#include <QFileInfo>

#include "catalogo/Comandos.h"
#include "data/BaseDados.h"
#include "environment/Settings.h"
#include "platform/os/Files.h"
#include "platform/os/Process.h"
#include "platform/rtl/Exception.h"
#include "updater/ModuleList.h"
#include "updater/UpdatePlan.h"

namespace catalogo {

namespace {

using updater::Acao;
using updater::Decisao;

void Escreve(QTextStream& out, const Decisao& d, const char* buscar) {
  switch (d.acao) {
    case Acao::Ignorar:
      return;
    case Acao::Recusar:
      out << "recusar";
      break;
    case Acao::Manter:
      out << "manter";
      break;
    case Acao::Buscar:
      out << buscar;
      break;
  }
  out << '\t' << d.nome << '\t' << d.motivo << '\n';
}

void PlanoDoCatalogo(data::Tdm& dm, QTextStream& out) {
  out << "fonte: catálogo " << dm.conTabEXE->Params().Values(QStringLiteral("Database")) << '\n';
  data::TFDQuery* q = dm.sqlTabEXE;
  q->Close();
  q->SetSQL(updater::kConsultaCatalogo);
  q->Open();
  const QString exe = environment::ExecutableFolder();
  for (; q->RecordCount() > 0 && !q->Eof(); q->Next())
    Escreve(out, updater::DecideLinhaCatalogo(updater::LinhaDaConsulta(*q), exe), "buscar");
  q->Close();
}

void PlanoDoCompartilhamento(const QString& porque, QTextStream& out) {
  const QString origem = updater::OrigemCompartilhamento();
  out << "fonte: compartilhamento " << origem << " (" << porque << ")\n";
  const QStringList linhas = updater::CarregaListaModulos(updater::CaminhoListaModulos());
  if (linhas.isEmpty()) {
    out << "a lista " << updater::CaminhoListaModulos() << " está vazia: nada a copiar\n";
    return;
  }
  const QString exe = environment::ExecutableFolder();
  for (const QString& linha : linhas)
    Escreve(out, updater::DecideLinhaModulo(updater::ParseModuleLine(linha), origem, exe),
            "copiar");
}

}  // namespace

int Plano(const Pedido& p, QTextStream& out) {
  const QFileInfo pasta(p.pasta);
  if (!pasta.isDir())
    throw platform::rtl::Exception(QStringLiteral("pasta não encontrada: %1").arg(p.pasta));
  // The settings, folder codes and name rules are read as the updater placed in that folder
  // reads them.
  platform::os::ActAsProgramAt(pasta.absoluteFilePath() + QStringLiteral("/Ventrelo"));

  data::Tdm dm;
  QString porque = QStringLiteral("a base de atualização pede o compartilhamento");
  try {
    dm.conTabEXE->SetConnected(true);
  } catch (const std::exception& e) {
    porque = QStringLiteral("base de atualização indisponível: ") +
             QString::fromUtf8(e.what()).simplified();
    try {
      dm.conTabEXE->SetConnected(false);
    } catch (const std::exception&) {
    }
  }
  if (dm.conexaoTabEXE_OK)
    PlanoDoCatalogo(dm, out);
  else
    PlanoDoCompartilhamento(porque, out);
  dm.conTabEXE->SetConnected(false);
  return 0;
}

}  // namespace catalogo
