// A program started with the arguments a module gets, for the analysis-switch tests: it takes
// its arguments as the updater does, opens the suite's query on table AUTORCAM of the database
// named by SONDA_BASE_DADOS, and prints one line per column: its name, "R" when it is
// required, "K" when its field is an in-key field, "U" when its column is unique ("-" for
// each that is not). Exit 2 with the engine's message on standard error when the database
// cannot be read.
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <iostream>

#include "data/InterceptFireDAC.h"
#include "platform/db/DatabaseErrors.h"
#include "platform/os/Process.h"

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  platform::os::SetCommandLineArguments(arguments);
  const char* database = std::getenv("SONDA_BASE_DADOS");
  if (!database) return 64;
  try {
    data::TFDConnection connection;
    connection.Params().Add(QStringLiteral("Database=") + QString::fromLocal8Bit(database));
    connection.Params().Add(QStringLiteral("User_Name=DBUKOVA8"));
    data::TFDQuery query;
    query.SetConnection(&connection);
    query.SetSQL(QStringLiteral("SELECT * FROM AUTORCAM"));
    query.Open();
    query.SetFieldAttributes({platform::db::TFieldLifeCycle::lcAutomatic}, query.Fields());
    for (int i = 0; i < query.FieldDefs().Count(); ++i) {
      const platform::db::TFieldDef& def = query.FieldDefs()[i];
      platform::db::TField* field = query.FieldByName(def.Name);
      const bool in_key = field->ProviderFlags().Contains(platform::db::TProviderFlag::pfInKey);
      const bool unique = query.GetFieldColumn(field)->Unique;
      std::cout << def.Name.toStdString() << ' ' << (def.Required ? 'R' : '-') << ' '
                << (in_key ? 'K' : '-') << ' ' << (unique ? 'U' : '-') << '\n';
    }
    return 0;
  } catch (const platform::db::EDatabaseError& e) {
    std::cerr << e.what() << std::endl;
    return 2;
  }
}
