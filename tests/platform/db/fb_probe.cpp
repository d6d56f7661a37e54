// A second process for the sharing tests: attaches to the database given through the data
// layer, says "attached", waits for a line on standard input, reads again, says "done".
// Exit 2 with the engine's message on standard error when the database cannot be used.
#include <QString>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/db/Connection.h"
#include "platform/db/DatabaseErrors.h"
#include "platform/db/Query.h"

int main(int argc, char** argv) {
  if (argc != 2) return 64;
  try {
    platform::db::TFDConnection connection;
    connection.Params().Add(QStringLiteral("Database=") + QString::fromLocal8Bit(argv[1]));
    connection.Params().Add(QStringLiteral("User_Name=DBUKOVA8"));
    platform::db::TFDQuery query;
    query.SetConnection(&connection);
    query.SetSQL(QStringLiteral("SELECT COUNT(*) AS N FROM T"));
    query.Open();
    std::cout << "attached " << query.FieldByName(QStringLiteral("N"))->AsInteger() << std::endl;
    std::string line;
    std::getline(std::cin, line);
    query.Close();
    query.Open();
    std::cout << "done " << query.FieldByName(QStringLiteral("N"))->AsInteger() << std::endl;
    return 0;
  } catch (const platform::db::EDatabaseError& e) {
    std::cerr << e.what() << std::endl;
    return 2;
  }
}
