#include "updater/UpdatePlan.h"

#include "environment/FolderResolver.h"
#include "environment/Settings.h"
#include "platform/os/Files.h"
#include "platform/os/IniFile.h"
#include "platform/rtl/Trim.h"
#include "updater/FileNames.h"
#include "updater/Versions.h"

namespace updater {

const QString kConsultaCatalogo = QStringLiteral(
    "SELECT CODIGO, ARQUIVO, DESCRICAO, NOMEARQSALVO, EXTARQSALVO, COALESCE(VERSAO, '0') AS "
    "VERSAO FROM ATUALIZACAO WHERE (TRIM(LOWER(COALESCE(ARQUIVO, ''))) NOT LIKE 'beta%') "
    "ORDER BY ARQUIVO");

namespace {

// The program and its database driver are never taken from a source, letter case ignored.
bool IsSkipped(const QString& name) {
  const QString lower = platform::rtl::Trim(name).toLower();
  return lower == u"ventrelo.exe" || lower == u"ventrelo.zip" || lower == u"dbxfb.dll" ||
         lower == u"dbxfb.zip";
}

Decisao Recusa(const QString& nome, const QString& motivo = kNomeForaDaPasta) {
  return {Acao::Recusar, nome, motivo};
}

}  // namespace

LinhaCatalogo LinhaDaConsulta(const platform::db::TFDQuery& q) {
  const auto texto = [&q](const char* campo) {
    return platform::rtl::Trim(q.FieldByName(QLatin1String(campo))->AsString());
  };
  LinhaCatalogo linha;
  linha.codigo = texto("CODIGO");
  linha.arquivo = texto("ARQUIVO");
  linha.descricao = texto("DESCRICAO");
  linha.nome_salvo = texto("NOMEARQSALVO");
  linha.ext_salvo = texto("EXTARQSALVO");
  linha.versao = q.FieldByName(QStringLiteral("VERSAO"))->AsString();
  return linha;
}

Decisao DecideLinhaCatalogo(const LinhaCatalogo& linha, const QString& exe) {
  using platform::os::FileExists;
  if (IsSkipped(linha.arquivo)) return {Acao::Ignorar, {}, {}};
  // Names from the catalogue name files of the executable folder, never anything else, and
  // never the running program or the folder's bookkeeping.
  // An empty ARQUIVO names the folder itself, which is never a file: the row's stored file is
  // then fetched at every run.
  const bool arquivo_aceito = linha.arquivo.isEmpty() || IsNameForTheFolder(linha.arquivo);
  if (!arquivo_aceito) return Recusa(linha.arquivo);
  if (!IsNameForTheFolder(linha.StoredName())) return Recusa(linha.StoredName());

  const QString s = exe + linha.StoredName();
  const QString t = exe + linha.arquivo;
  if (!FileExists(t)) return {Acao::Buscar, linha.StoredName(), QStringLiteral("arquivo ausente")};
  if (!FileExists(s))
    return {Acao::Buscar, linha.StoredName(), QStringLiteral("cópia gravada ausente")};
  if (VersaoDiferente(linha.versao, t))
    return {Acao::Buscar, linha.StoredName(),
            QStringLiteral("versão %1 na pasta, %2 no catálogo")
                .arg(VersaoArquivo(t), platform::rtl::Trim(linha.versao))};
  return {Acao::Manter, linha.StoredName(), QStringLiteral("em dia")};
}

QString OrigemCompartilhamento() {
  QString origem;
  {
    const platform::os::TIniFile ini(environment::DiretorioIni(QStringLiteral("KOVA.INI")) +
                                     QStringLiteral("Kova.ini"));
    origem = ini.ReadString(QStringLiteral("COFIG"), QStringLiteral("CAMEXE"), QString());
  }
  if (origem.isEmpty()) origem = environment::RetornaDiretorio(QStringLiteral("EXE"));
  return origem;
}

QString CaminhoListaModulos() {
  return environment::RetornaDiretorio(QStringLiteral("TD")) + QStringLiteral("MODULOS.DAT");
}

Decisao DecideLinhaModulo(const ModuleLine& m, const QString& origem, const QString& exe) {
  using namespace platform::os;
  if (IsSkipped(m.N)) return {Acao::Ignorar, {}, {}};
  // A name that would reach outside the executable folder, or replace the running program
  // or the folder's bookkeeping, is not a module of ours.
  if (!IsNameForTheFolder(m.Z) || (!m.N.isEmpty() && !IsNameForTheFolder(m.N)))
    return Recusa(m.N.isEmpty() ? m.Z : m.N);

  const QString sz = origem + m.Z;
  const QString lz = exe + m.Z;
  if (!FileExists(sz)) return {Acao::Manter, m.Z, QStringLiteral("ausente no compartilhamento")};
  const bool local = FileExists(lz);
  if (local && FileLastWriteNs(sz) <= FileLastWriteNs(lz))
    return {Acao::Manter, m.Z, QStringLiteral("em dia")};
  // A link in the share that leads out of it is no file of the share.
  if (!LiesWithin(sz, origem))
    return Recusa(m.Z, QStringLiteral("um link leva para fora do compartilhamento"));
  return {
      Acao::Buscar, m.Z,
      local ? QStringLiteral("mais novo no compartilhamento") : QStringLiteral("ausente na pasta")};
}

bool IsArchiveName(const QString& z) {
  const QString upper = z.toUpper();
  return upper.contains(QStringLiteral(".ZIP")) || upper.contains(QStringLiteral(".RAR")) ||
         upper.contains(QStringLiteral(".7Z"));
}

}  // namespace updater
