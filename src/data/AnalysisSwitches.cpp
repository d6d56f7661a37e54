/*
 * Reads two positional switches, design and ignorapk, from the process arguments, and answers name
 * questions with locale-aware upper-casing.
 */
#include "data/AnalysisSwitches.h"

#include <QLocale>

#include "platform/os/Process.h"

namespace data {
namespace {

QString UpperName(const QString& name) {
  return QLocale().toUpper(name);
}

}  // namespace

AnalysisSwitches ReadAnalysisSwitches(const QStringList& arguments) {
  AnalysisSwitches s;
  s.design = arguments.size() > 1 && arguments[1] == u"design";
  s.ignora_pk = arguments.size() > 2 && arguments[2] == u"ignorapk";
  return s;
}

const AnalysisSwitches& ProcessAnalysisSwitches() {
  // Computed once, on first call, from the process's own arguments, and shared afterwards.
  static const AnalysisSwitches switches =
      ReadAnalysisSwitches(platform::os::CommandLineArguments());
  return switches;
}

bool KeyFieldRulesApply(const AnalysisSwitches& switches) {
  // Key rules hold outside design mode, and in design mode only when ignorapk was also given.
  return !switches.design || switches.ignora_pk;
}

bool IsSurrogateKeyName(const QString& name) {
  return UpperName(name).startsWith(QLatin1String("PK_"));
}

bool IsPartitionName(const QString& name) {
  return UpperName(name) == QLatin1String("DB");
}

}  // namespace data
