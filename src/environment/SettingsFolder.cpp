#include "environment/SettingsFolder.h"

#include <QStringList>

#include "environment/Settings.h"

namespace environment {

QString PerUserFolder(const QString& profile, const QString& exe_folder, QChar exe_sep,
                      bool with_city) {
  if (profile.trimmed().isEmpty()) return profile;
  const QChar sep = profile.contains(u'/') ? u'/' : u'\\';
  QString folder = profile + sep + QStringLiteral("Varnholt") + sep;
  if (with_city) {
    const QStringList items = QString(exe_folder).replace(u' ', u'_').trimmed().split(exe_sep);
    if (items.size() > 2) {
      const QString city = items[items.size() - 3].trimmed();
      if (!city.isEmpty()) folder += city + sep;
    }
  }
  return folder + QStringLiteral("KOVA_8") + sep;
}

QString RoamingProfileFolder() {
  const QString appdata = VariavelAmbiente(QStringLiteral("APPDATA"));
  if (!appdata.trimmed().isEmpty()) return appdata;
  const QString xdg = VariavelAmbiente(QStringLiteral("XDG_CONFIG_HOME"));
  if (!xdg.trimmed().isEmpty()) return xdg;
  const QString home = VariavelAmbiente(QStringLiteral("HOME"));
  if (!home.trimmed().isEmpty()) return home + QStringLiteral("/.config");
  return {};
}

}  // namespace environment
