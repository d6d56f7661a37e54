#include "data/UpdateDatabaseCredentials.h"

#include "platform/os/Process.h"

namespace data {
namespace {

QString Setting(const char* variable, const char* fallback) {
  const QString value = platform::os::GetEnvironmentVariable(QLatin1String(variable)).trimmed();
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
