// The pure table behind RetornaDiretorio: folder keys in, location out, with the folder that
// the code asks to have created. No disk access, so both separators can be checked.
#pragma once

#include <QString>

namespace environment {

/// The eleven folder keys of section KOVA, as read (missing keys empty, SO_Servidor "WINDOWS").
struct FolderSettings {
  QString Ano;
  QString Servidor;
  QString ServidorFOTOS;
  QString ServidorKALDEN;
  QString SO_Servidor = QStringLiteral("WINDOWS");
  QString Caminho_Base_Dados;
  QString Caminho_Base_Fotos;
  QString Diretorio_Servidor;
  QString Caminho_Base_Dados_KALDEN;
  QString Diretorio_Servidor_KALDEN;
  QString Diretorio_Servidor_FOTOS;
};

struct FolderLocation {
  FolderLocation(QString r = {}, QString c = {})
      : result(std::move(r)), create_folder(std::move(c)) {}
  QString result;         ///< what the code resolves to
  QString create_folder;  ///< the folder to create when missing; empty when none
};

/// Resolves `code` (letter case ignored). `workstation_sep` is the separator of folders as this
/// workstation sees them; on a "/" workstation the local database server is this machine, so
/// local-mode locations use "/" too. Raises EConvertError for a bad year or code number.
FolderLocation ResolveFolderCode(const QString& code, const FolderSettings& settings,
                                 QChar workstation_sep);

/// x up to and including the first "KOVA_8" (compared in upper case), written in upper case;
/// x whole when it holds none.
QString CutAtSuiteFolder(const QString& x);

}  // namespace environment
