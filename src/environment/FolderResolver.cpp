/*
 * Reads the eleven folder keys from the settings file and hands them to the pure resolver with
 * this system's separator. It then creates the folder the code asks for when that folder is
 * missing. The file is read again at each call, so a changed setting takes effect on the next
 * lookup.
 */
#include "environment/FolderResolver.h"

#include "environment/FolderCodes.h"
#include "environment/Settings.h"
#include "platform/os/Files.h"
#include "platform/os/IniFile.h"
#include "platform/rtl/Exception.h"

namespace environment {
namespace {

FolderSettings ReadFolderSettings() {
  const platform::os::TIniFile ini(DiretorioIni(QStringLiteral("KOVA.INI")) +
                                   QStringLiteral("kova.ini"));
  const QString section = QStringLiteral("KOVA");
  // A missing key reads as its fallback, which is empty unless one is given.
  auto read = [&](const char* key, const QString& fallback = QString()) {
    return ini.ReadString(section, QLatin1String(key), fallback);
  };
  FolderSettings s;
  s.Ano = read("Ano");
  s.Servidor = read("Servidor");
  s.ServidorFOTOS = read("ServidorFOTOS");
  s.ServidorKALDEN = read("ServidorKALDEN");
  s.SO_Servidor = read("SO_Servidor", QStringLiteral("WINDOWS"));
  s.Caminho_Base_Dados = read("Caminho_Base_Dados");
  s.Caminho_Base_Fotos = read("Caminho_Base_Fotos");
  s.Diretorio_Servidor = read("Diretorio_Servidor");
  s.Caminho_Base_Dados_KALDEN = read("Caminho_Base_Dados_KALDEN");
  s.Diretorio_Servidor_KALDEN = read("Diretorio_Servidor_KALDEN");
  s.Diretorio_Servidor_FOTOS = read("Diretorio_Servidor_FOTOS");
  return s;
}

}  // namespace

QString RetornaDiretorio(const QString& code) {
  const FolderLocation location =
      ResolveFolderCode(code, ReadFolderSettings(), platform::os::kPathDelim);
  // Creation is tried only when the folder is absent. If creation fails, the call raises instead
  // of returning a location that does not exist.
  if (!location.create_folder.isEmpty() && !platform::os::DirectoryExists(location.create_folder) &&
      !platform::os::ForceDirectories(location.create_folder))
    throw platform::rtl::Exception(QStringLiteral("Não é possível criar o diretório: ") +
                                   location.create_folder);
  return location.result;
}

}  // namespace environment
