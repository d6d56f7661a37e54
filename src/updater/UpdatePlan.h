// What the update run decides for each catalogue row and each line of the module list, and
// why, apart from doing it: the run acts on these decisions, and the publishing tool's
// "plano" prints them, so the two never disagree.
#pragma once

#include <QString>

#include "platform/db/Query.h"
#include "updater/ModuleList.h"

namespace updater {

/// The catalogue listing, in file-name order, "beta" rows left out.
extern const QString kConsultaCatalogo;

/// One row of the catalogue listing, text columns trimmed; VERSAO as the listing gives it
/// ("0" for NULL).
struct LinhaCatalogo {
  QString codigo;
  QString arquivo;
  QString descricao;
  QString nome_salvo;
  QString ext_salvo;
  QString versao;
  QString StoredName() const { return nome_salvo + ext_salvo; }
};

/// The current row of a query over the catalogue's columns (CODIGO, ARQUIVO, DESCRICAO,
/// NOMEARQSALVO, EXTARQSALVO, VERSAO).
LinhaCatalogo LinhaDaConsulta(const platform::db::TFDQuery& q);

enum class Acao {
  Ignorar,  ///< on the skip list: passed over without a word
  Recusar,  ///< a name from outside that may not name a file of the folder
  Manter,   ///< the folder's copy is up to date (or the share has nothing newer)
  Buscar,   ///< fetch the row's stored file (catalogue) or copy the file (share)
};

struct Decisao {
  Acao acao = Acao::Manter;
  /// The name refused (Recusar) or the file fetched or copied (Buscar).
  QString nome;
  /// Why, in words for people: a missing copy, another version, a newer file in the share.
  QString motivo;
};

/// The catalogue phase's decision for a row, against the executable folder `exe` (with its
/// trailing separator). Looks at the folder's files, changes nothing.
Decisao DecideLinhaCatalogo(const LinhaCatalogo& linha, const QString& exe);

/// Where the mirror copies from: CAMEXE of section COFIG of the settings file when not empty,
/// otherwise the folder of code "EXE".
QString OrigemCompartilhamento();

/// The module list's path: MODULOS.DAT in the folder of code "TD".
QString CaminhoListaModulos();

/// The mirror phase's decision for a line of the module list, copying from `origem` into the
/// executable folder `exe`. Looks at both folders' files, changes nothing.
Decisao DecideLinhaModulo(const ModuleLine& m, const QString& origem, const QString& exe);

/// True for a share file name the mirror unpacks after copying.
bool IsArchiveName(const QString& z);

}  // namespace updater
