// Makes a demo update database: `kova_demo_catalogue DB ROW...`, each ROW being
// "CODIGO|ARQUIVO|DESCRICAO|NOMEARQSALVO|EXTARQSALVO|VERSAO|FILE" (FILE's bytes become the
// stored file), or `kova_demo_catalogue --pe MAJOR.MINOR.RELEASE.BUILD OUT` to write a program
// file carrying that version.
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>

#include "FirebirdFixture.h"
#include "platform/rtl/Exception.h"
#include "support/PeFile.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  try {
    if (args.size() == 3 && args[0] == "--pe") {
      const QStringList v = args[1].split('.');
      if (v.size() != 4) return 2;
      QFile out(args[2]);
      if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
      out.write(test_support::MakePeWithVersion(v[0].toUShort(), v[1].toUShort(), v[2].toUShort(),
                                                v[3].toUShort()));
      return 0;
    }
    if (args.size() < 1) return 2;
    test_support::CreateDatabase(
        args[0], {"CREATE TABLE ATUALIZACAO (CODIGO VARCHAR(10) NOT NULL PRIMARY KEY, "
                  "ARQUIVO VARCHAR(60), DESCRICAO VARCHAR(80), NOMEARQSALVO VARCHAR(60), "
                  "EXTARQSALVO VARCHAR(10), VERSAO VARCHAR(20), ARQUIVOSALVO BLOB)"});
    for (const QString& row : args.mid(1)) {
      const QStringList c = row.split('|');
      if (c.size() != 7) return 2;
      QFile in(c[6]);
      if (!in.open(QIODevice::ReadOnly)) return 1;
      // The demo's own values; quotes doubled all the same.
      auto lit = [](QString s) { return "'" + s.replace("'", "''") + "'"; };
      test_support::StoreBlob(args[0],
                              "INSERT INTO ATUALIZACAO VALUES (" + lit(c[0]) + ", " + lit(c[1]) +
                                  ", " + lit(c[2]) + ", " + lit(c[3]) + ", " + lit(c[4]) + ", " +
                                  lit(c[5]) + ", ?)",
                              in.readAll());
    }
  } catch (const platform::rtl::Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
