// The command-line switches of the suite's structural analysis, honoured by every dataset
// class of the suite, and the key-column naming rules they govern: a surrogate primary key
// column's name begins with "PK_", and the column "DB" holds a row's database partition.
#pragma once

#include <QString>
#include <QStringList>

namespace data {

struct AnalysisSwitches {
  bool design = false;     ///< the second argument is exactly "design"
  bool ignora_pk = false;  ///< the third argument is exactly "ignorapk"
};

/// The switches as `arguments` (the program's arguments, after its name) set them.
AnalysisSwitches ReadAnalysisSwitches(const QStringList& arguments);

/// The process's switches, read from platform::os::CommandLineArguments() at the first call
/// and fixed from then on. The program sets its arguments before any dataset is used.
const AnalysisSwitches& ProcessAnalysisSwitches();

/// The key-field rules apply outside design mode, or in design mode with "ignorapk".
bool KeyFieldRulesApply(const AnalysisSwitches& switches);

/// The name upper-cased by the locale's rules begins with "PK_".
bool IsSurrogateKeyName(const QString& name);
/// The name upper-cased by the locale's rules equals "DB".
bool IsPartitionName(const QString& name);

}  // namespace data
