/*
 * Checks one catalogue row against its stored file in stages. First come the names and the
 * presence of a stored copy; only if those pass is an archive unpacked into the caller's scratch
 * folder. Last, VERSAO is compared with the version read from the program file. Each stage adds
 * readable problem texts, and an empty list means no problem was found.
 */
#include "catalogo/Verificacao.h"

#include "platform/archive/SevenZip.h"
#include "platform/os/Files.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Trim.h"
#include "updater/FileNames.h"
#include "updater/Versions.h"

namespace catalogo {

namespace {

using updater::RemoveSeparadores;
using updater::VersaoDesligada;
using updater::VersaoArquivo;

// Unpacks the archive into `pasta` and returns what is wrong with it, or nothing.
QString ProblemaDoCompactado(const QString& arquivo, const QString& pasta) {
  // Extraction failures, whether a result code or an Exception, become a problem text, so one bad
  // archive does not stop the other rows.
  try {
    platform::archive::TSevenZip sete;
    sete.SetExtrBaseDir(pasta);
    sete.SetExtractOptions(platform::archive::ExtractOverwrite);
    sete.SetSZFileName(arquivo);
    const int r = sete.Extract(false);
    if (r != 0)
      return QStringLiteral("arquivo compactado danificado: ") +
             platform::archive::ExtractResultText(r);
  } catch (const platform::rtl::Exception& e) {
    return QStringLiteral("arquivo compactado danificado: ") + e.Message();
  }
  return {};
}

}  // namespace

QStringList ProblemasDaLinha(const updater::LinhaCatalogo& linha, const QString& gravado,
                             const QString& trabalho) {
  using platform::os::FileExists;
  QStringList problemas;
  if (gravado.isEmpty()) problemas << QStringLiteral("sem arquivo gravado (ARQUIVOSALVO nulo)");
  if (!updater::IsNameForTheFolder(linha.arquivo))
    problemas
        << QStringLiteral("ARQUIVO \"%1\" não é um nome de arquivo da pasta").arg(linha.arquivo);
  if (!updater::IsNameForTheFolder(linha.StoredName()))
    problemas << QStringLiteral("NOMEARQSALVO+EXTARQSALVO \"%1\" não é um nome de arquivo da pasta")
                     .arg(linha.StoredName());
  // An EXTARQSALVO of .zip, in any letter case and with spaces trimmed, marks the stored copy as
  // an archive; any other extension means the copy is the program itself.
  const bool compactado = platform::rtl::Trim(linha.ext_salvo).toLower() == u".zip";
  // A plain copy must carry the program's own name, letter case aside, e.g. ARQUIVO ABC.EXE with
  // stored name abc.exe passes.
  if (!compactado && linha.StoredName().compare(linha.arquivo, Qt::CaseInsensitive) != 0)
    problemas << QStringLiteral(
                     "a cópia gravada %1 não é o próprio %2: as estações buscariam a "
                     "linha a cada execução")
                     .arg(linha.StoredName(), linha.arquivo);
  // Name problems end the check here, since the file steps below rely on usable names.
  if (!problemas.isEmpty()) return problemas;

  QString programa = gravado;
  if (compactado) {
    const QString pasta = trabalho + QStringLiteral("/conteudo");
    platform::os::ForceDirectories(pasta);
    if (const QString p = ProblemaDoCompactado(gravado, pasta); !p.isEmpty()) return {p};
    // The archive must hold the program under ARQUIVO's name at its top level.
    programa = pasta + u'/' + linha.arquivo;
    if (!FileExists(programa))
      return {QStringLiteral("o arquivo compactado não traz %1").arg(linha.arquivo)};
  }

  const QString real = VersaoArquivo(programa);
  const QString versao = platform::rtl::Trim(linha.versao);
  // When VersaoDesligada accepts VERSAO, the file itself must read as version 0. Otherwise
  // VersaoDiferente compares the two, and the expected value shown is the file's version without
  // separators.
  if (VersaoDesligada(versao)) {
    if (real != u"0")
      problemas << QStringLiteral(
                       "VERSAO %1 para um programa de versão %2: as estações que já "
                       "têm o arquivo nunca recebem outra versão")
                       .arg(versao, real);
  } else if (updater::VersaoDiferente(versao, programa)) {
    problemas << QStringLiteral(
                     "VERSAO %1 difere da versão %2 do arquivo (esperado %3): as "
                     "estações buscariam a linha a cada execução")
                     .arg(versao, real, RemoveSeparadores(real));
  }
  return problemas;
}

}  // namespace catalogo
