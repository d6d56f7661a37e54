/*
 * Locates the settings file and answers small questions about the environment. The
 * terminal-services flags are read from the executable folder's file at every call and never
 * cached. DiretorioIni uses them to choose between that folder and a per-user copy, which it makes
 * on first use by copying the executable folder's file. The exception-handler hook is global
 * state: the program sets it, and DiretorioIni runs it.
 */
#include "environment/Settings.h"

#include <QFileInfo>

#include "environment/MakerDomains.h"
#include "environment/SettingsFolder.h"
#include "platform/os/Files.h"
#include "platform/os/IniFile.h"
#include "platform/os/Process.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Trim.h"

namespace environment {
namespace {

// Stays null until SetExceptionHandlerInstaller is called; while it is null, DiretorioIni installs
// nothing.
HandlerInstaller handler_installer = nullptr;

const QString kSettingsFile = QStringLiteral("KOVA.INI");
const QString kSection = QStringLiteral("KOVA");

struct TerminalServicesFlags {
  bool terminal_services = false;
  bool city_folder = false;
};

// The city flag is read only when terminal services is on, and stays false otherwise.
TerminalServicesFlags ReadTerminalServicesFlags() {
  const platform::os::TIniFile ini(ExecutableFolder() + kSettingsFile);
  TerminalServicesFlags flags;
  flags.terminal_services =
      IsYes(ini.ReadString(kSection, QStringLiteral("TERMINAL_SERVICES"), QStringLiteral("N")));
  if (flags.terminal_services)
    flags.city_folder = IsYes(ini.ReadString(
        kSection, QStringLiteral("TERMINAL_SERVICES_INSTALL_VARNHOLT_CIDADE_KOVA_EXES"),
        QStringLiteral("N")));
  return flags;
}

}  // namespace

void SetExceptionHandlerInstaller(HandlerInstaller installer) {
  handler_installer = installer;
}

bool IsYes(const QString& value) {
  // Only upper-case "S" counts: " S " is yes, while "s" and "SIM" are no.
  return platform::rtl::Trim(value) == u"S";
}

QString NomeExecutavel() {
  const QString name = QFileInfo(platform::os::ExecutablePath()).fileName().toLower();
  const qsizetype dot = name.lastIndexOf(u'.');
  // A name with no dot is returned as it is, lower-cased and trimmed.
  if (dot < 0) return platform::rtl::Trim(name);
  const QString extension = name.mid(dot);
  QString base = name;
  base.replace(extension, QString());
  return platform::rtl::Trim(base);
}

QString VariavelAmbiente(const QString& name) {
  return platform::os::GetEnvironmentVariable(name);
}

QString ExecutableFolder() {
  const QString path = platform::os::ExecutablePath();
  // Keeps everything up to and including the last separator; a path with no separator gives the
  // empty text.
  return path.left(path.lastIndexOf(platform::os::kPathDelim) + 1);
}

bool EmTerminalServices() {
  return ReadTerminalServicesFlags().terminal_services;
}

QString UserDomain() {
  return platform::rtl::Trim(VariavelAmbiente(QStringLiteral("USERDOMAIN"))).toUpper();
}

bool InMakerDomains() {
  const QString domain = UserDomain();
  return domain == kDominioPrincipal || domain == kDominioLocal || domain == kDominioControlador;
}

QString DiretorioIni(const QString& file_name) {
  // The installer runs at every call, not only at the first one.
  if (platform::rtl::Trim(NomeExecutavel().toLower()) != u"zant_servidor" && handler_installer)
    handler_installer();

  const QString exe_folder = ExecutableFolder();
  const TerminalServicesFlags flags = ReadTerminalServicesFlags();
  // Users of the controller domain always get the city folder, whatever the settings say.
  const bool with_city = UserDomain() == kDominioControlador || flags.city_folder;
  // The per-user folder is worked out even outside terminal-services mode, but it is used only
  // within that mode.
  const QString per_user =
      PerUserFolder(RoamingProfileFolder(), exe_folder, platform::os::kPathDelim, with_city);
  if (!flags.terminal_services) return exe_folder;

  // A copy that is already present is never overwritten from the executable folder, so a user's
  // own copy is kept.
  if (!platform::os::FileExists(per_user + file_name)) {
    if (per_user.isEmpty()) {
      // No profile folder to put the copy in: the folder of an empty name cannot be made.
      throw platform::rtl::EOSError(QStringLiteral("Unable to create directory"), ENOENT);
    }
    // If the folder cannot be made, the shared file is used instead of failing.
    if (!platform::os::ForceDirectories(per_user)) return exe_folder;
    // What is no settings file is not copied for every user.
    if (platform::os::FileSize(exe_folder + file_name) > platform::os::kMaxIniBytes)
      return exe_folder;
    try {
      platform::os::CopyFileAtomic(exe_folder + file_name, per_user + file_name,
                                   /*fail_if_exists=*/true);
    } catch (const platform::rtl::EOSError&) {
      // Another session may have made the copy in the meantime; that one is as good.
      if (!platform::os::FileExists(per_user + file_name)) return exe_folder;
    }
  }
  // Checks again after copying: if the copy is still missing, the shared file in the executable
  // folder is read instead.
  return platform::os::FileExists(per_user + file_name) ? per_user : exe_folder;
}

}  // namespace environment
