/*
 * Builds the per-user settings folder from plain texts, and finds the roaming profile folder from
 * environment variables.
 */
#include "environment/SettingsFolder.h"

#include <QStringList>

#include "environment/Settings.h"
#include "platform/rtl/Trim.h"

namespace environment {

QString PerUserFolder(const QString& profile, const QString& exe_folder, QChar exe_sep,
                      bool with_city) {
  if (platform::rtl::Trim(profile).isEmpty()) return profile;
  // A "/" anywhere in the profile picks "/"; otherwise "\" is used.
  const QChar sep = profile.contains(u'/') ? u'/' : u'\\';
  QString folder = profile + sep + QStringLiteral("Varnholt") + sep;
  if (with_city) {
    const QStringList items =
        platform::rtl::Trim(QString(exe_folder).replace(u' ', u'_')).split(exe_sep);
    // With fewer than three items there is no city, and the folder is built without one.
    if (items.size() > 2) {
      const QString city = platform::rtl::Trim(items[items.size() - 3]);
      if (!city.isEmpty()) folder += city + sep;
    }
  }
  return folder + QStringLiteral("KOVA_8") + sep;
}

QString RoamingProfileFolder() {
  const QString appdata = VariavelAmbiente(QStringLiteral("APPDATA"));
  if (!platform::rtl::Trim(appdata).isEmpty()) return appdata;
  const QString xdg = VariavelAmbiente(QStringLiteral("XDG_CONFIG_HOME"));
  if (!platform::rtl::Trim(xdg).isEmpty()) return xdg;
  const QString home = VariavelAmbiente(QStringLiteral("HOME"));
  // Only HOME gets "/.config" appended; APPDATA and XDG_CONFIG_HOME are used as given.
  if (!platform::rtl::Trim(home).isEmpty()) return home + QStringLiteral("/.config");
  return {};
}

}  // namespace environment
