/*
 * Each credential is read fresh from its environment variable and trimmed. The built-in default is
 * used when the variable is unset or holds only blanks.
 */
#include "data/UpdateDatabaseCredentials.h"

#include "platform/os/Process.h"
#include "platform/rtl/Trim.h"

namespace data {
namespace {

QString Setting(const char* variable, const char* fallback) {
  const QString value =
      platform::rtl::Trim(platform::os::GetEnvironmentVariable(QLatin1String(variable)));
  return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

}  // namespace

QString TabExeUserName() {
  return Setting("KOVA_TABEXE_USER", "DBUKOVA8");
}

QString TabExePassword() {
  return Setting("KOVA_TABEXE_PASSWORD", "mirt");
}

}  // namespace data
