// publicar: puts a file into the catalogue under its own name, as the updater will fetch it:
// VERSAO in the digits the updater compares, the stored file itself or a 7z archive of it.
// The row is inserted or replaced by one statement, so a failure leaves it as it was.
#include <QFileInfo>
#include <QTemporaryDir>

#include "catalogo/Base.h"
#include "catalogo/Comandos.h"
#include "catalogo/Compactacao.h"
#include "platform/db/Query.h"
#include "platform/os/Files.h"
#include "platform/rtl/Trim.h"
#include "updater/FileNames.h"
#include "updater/Versions.h"

namespace catalogo {

namespace {

using platform::rtl::Exception;

// The row of the same file name (letter case ignored, as the workstations' folders) is
// replaced and keeps its code unless one is given; a new row takes the next free number.
const QString kGrava = QStringLiteral(
    "MERGE INTO ATUALIZACAO A USING RDB$DATABASE "
    "ON UPPER(TRIM(A.ARQUIVO)) = UPPER(CAST(:ARQUIVO AS VARCHAR(255))) "
    "WHEN MATCHED THEN UPDATE SET CODIGO = COALESCE(CAST(:CODIGO AS VARCHAR(255)), A.CODIGO), "
    "ARQUIVO = :ARQUIVO, "
    "DESCRICAO = COALESCE(CAST(:DESCRICAO AS VARCHAR(255)), A.DESCRICAO), NOMEARQSALVO = "
    ":NOMEARQSALVO, "
    "EXTARQSALVO = :EXTARQSALVO, VERSAO = :VERSAO, ARQUIVOSALVO = :ARQUIVOSALVO "
    "WHEN NOT MATCHED THEN INSERT (CODIGO, ARQUIVO, DESCRICAO, NOMEARQSALVO, EXTARQSALVO, "
    "VERSAO, ARQUIVOSALVO) VALUES (COALESCE(CAST(:CODIGO AS VARCHAR(255)), (SELECT "
    "CAST(COALESCE(MAX(CAST(TRIM(B.CODIGO) "
    "AS BIGINT)), 0) + 1 AS VARCHAR(18)) FROM ATUALIZACAO B WHERE TRIM(B.CODIGO) SIMILAR TO "
    "'[0-9]{1,15}')), :ARQUIVO, COALESCE(CAST(:DESCRICAO AS VARCHAR(255)), CAST(:ARQUIVO AS "
    "VARCHAR(255))), :NOMEARQSALVO, :EXTARQSALVO, "
    ":VERSAO, :ARQUIVOSALVO)");

// VERSAO as the updater's comparison reads it equal to the file's version: its four numbers
// without separators; "0" for a file without a version, refused for a program by name.
QString VersaoParaCatalogo(const Pedido& p, const QString& nome) {
  if (p.versao) return *p.versao;
  const QString versao = updater::VersaoArquivo(p.arquivo);
  if (versao == u"0" && platform::os::IsExeName(nome))
    throw Exception(QStringLiteral("%1 não é um programa com versão (sem recurso de versão); "
                                   "indique --versao")
                        .arg(p.arquivo));
  return updater::RemoveSeparadores(versao);
}

}  // namespace

int Publicar(const Pedido& pedido, QTextStream& out) {
  Pedido p = pedido;
  p.arquivo = QFileInfo(pedido.arquivo).absoluteFilePath();
  if (!platform::os::FileExists(p.arquivo))
    throw Exception(QStringLiteral("arquivo não encontrado: %1").arg(pedido.arquivo));
  const QString nome = QFileInfo(p.arquivo).fileName();
  const qsizetype ponto = nome.lastIndexOf(u'.');
  const QString base = ponto > 0 ? nome.left(ponto) : nome;
  const QString extensao =
      p.compactar ? QStringLiteral(".zip") : (ponto > 0 ? nome.mid(ponto) : QString());
  for (const QString& n : {nome, base + extensao})
    if (!updater::IsNameForTheFolder(n))
      throw Exception(QStringLiteral("o nome %1 sai da pasta dos executáveis").arg(n));
  const QString versao = VersaoParaCatalogo(p, nome);

  QString gravado = p.arquivo;
  QTemporaryDir temporaria;
  if (p.compactar) {
    if (!temporaria.isValid())
      throw Exception(QStringLiteral("sem pasta temporária: %1").arg(temporaria.errorString()));
    gravado = temporaria.filePath(base + extensao);
    Compacta(p.arquivo, nome, gravado);
  }

  auto conexao = ConexaoBase(p.base);
  AbreCatalogo(*conexao);
  platform::db::TFDQuery q;
  q.SetConnection(conexao.get());
  q.SetSQL(kGrava);
  q.ParamByName(QStringLiteral("ARQUIVO")).SetAsString(nome);
  if (p.codigo) q.ParamByName(QStringLiteral("CODIGO")).SetAsString(*p.codigo);
  if (p.descricao) q.ParamByName(QStringLiteral("DESCRICAO")).SetAsString(*p.descricao);
  q.ParamByName(QStringLiteral("NOMEARQSALVO")).SetAsString(base);
  q.ParamByName(QStringLiteral("EXTARQSALVO")).SetAsString(extensao);
  q.ParamByName(QStringLiteral("VERSAO")).SetAsString(versao);
  q.ParamByName(QStringLiteral("ARQUIVOSALVO")).SetAsBlobFile(gravado);
  q.ExecSQL();

  q.SetSQL(QStringLiteral("SELECT CODIGO FROM ATUALIZACAO WHERE ARQUIVO = :ARQUIVO"));
  q.ParamByName(QStringLiteral("ARQUIVO")).SetAsString(nome);
  q.Open();
  const QString codigo =
      q.IsEmpty() ? QString() : platform::rtl::Trim(q.FieldByName(QStringLiteral("CODIGO"))->AsString());
  q.Close();
  q.SetConnection(nullptr);
  conexao->Close();
  out << "publicado: " << codigo << "\t" << nome << "\t" << versao << "\t" << base + extensao
      << "\t" << platform::os::FileSize(gravado) << " bytes\n";
  return 0;
}

}  // namespace catalogo
