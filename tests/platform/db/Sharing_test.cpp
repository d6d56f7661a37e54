/*
 * Tests that two processes can open one database file at once while the layer's own embedded root
 * is in use. It also checks that a FIREBIRD root chosen by the user is left alone, even though
 * that root refuses a second process. Each process is the fb_probe helper: it prints a line once
 * attached and is let go by a newline written to its standard input. The last test checks how the
 * shared root is built from the installed one.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "FirebirdFixture.h"
#include "platform/db/EmbeddedRoot.h"
#include "platform/db/FirebirdClient.h"
#include "support/TempDir.h"

using namespace platform::db;
using test_support::TempDir;

namespace {

// Starts fb_probe on the database; FIREBIRD is what the test says (unset: empty).
std::unique_ptr<QProcess> StartProbe(const QString& db, const QString& firebird) {
  // FIREBIRD is removed from the inherited environment first, so an empty argument runs the probe
  // without the variable rather than with the test runner's value.
  auto p = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("FIREBIRD");
  if (!firebird.isEmpty()) env.insert("FIREBIRD", firebird);
  p->setProcessEnvironment(env);
  p->start(QStringLiteral(FB_PROBE_PATH), {db});
  return p;
}

QString ReadLine(QProcess& p) {
  // Waits up to 30 seconds for each chunk of output; an empty result means no full line arrived in
  // time.
  while (!p.canReadLine())
    if (!p.waitForReadyRead(30000)) return {};
  return QString::fromUtf8(p.readLine()).trimmed();
}

struct Outcome {
  int exit_code;
  QString out, err;
};

Outcome Finish(QProcess& p) {
  // The newline and the closed input let the probe move past its first line; output is read once
  // it exits or after the 30-second wait has run out.
  p.write("\n");
  p.closeWriteChannel();
  p.waitForFinished(30000);
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
          QString::fromUtf8(p.readAllStandardError()).trimmed()};
}

}  // namespace

TEST(Sharing, TwoProcessesUseOneDatabaseFileAtOnce) {
  TempDir tmp;
  const QString db = tmp.file("TABEXE.FDB");
  test_support::CreateDatabase(db, {"CREATE TABLE T (I INTEGER)", "INSERT INTO T VALUES (1)"});

  auto first = StartProbe(db, {});
  ASSERT_EQ(ReadLine(*first), "attached 1") << first->readAllStandardError().toStdString();
  // The second probe starts only after the first reported its attach, so the two attachments
  // overlap.
  auto second = StartProbe(db, {});  // while the first holds the file
  ASSERT_EQ(ReadLine(*second), "attached 1") << second->readAllStandardError().toStdString();
  const Outcome b = Finish(*second);
  EXPECT_EQ(b.exit_code, 0) << b.err.toStdString();
  EXPECT_EQ(b.out, "done 1");
  EXPECT_EQ(Finish(*first).exit_code, 0);
}

TEST(Sharing, AFirebirdRootSetByTheUserStands) {
  // The installed root keeps the engine's default mode: there the second process is refused,
  // which is what the layer's own root avoids.
  TempDir tmp;
  const QString db = tmp.file("TABEXE.FDB");
  test_support::CreateDatabase(db, {"CREATE TABLE T (I INTEGER)"});
  auto first = StartProbe(db, InstalledFirebirdRoot());
  ASSERT_EQ(ReadLine(*first), "attached 0");
  auto second = StartProbe(db, InstalledFirebirdRoot());
  const Outcome b = Finish(*second);
  // The second probe must end with exit code 2 and an error mentioning incompatibility, while the
  // first still finishes normally.
  EXPECT_EQ(b.exit_code, 2);
  EXPECT_TRUE(b.err.contains("incompatible")) << b.err.toStdString();
  EXPECT_EQ(Finish(*first).exit_code, 0);
}

TEST(Sharing, TheRootSetsTheModeFirstAndLinksEverythingElse) {
  FirebirdMaster();  // the layer has prepared its root by now
  // If FIREBIRD was already set before the run and the layer made no root, there is nothing to
  // compare; otherwise the variable must point at the layer's root.
  if (!qEnvironmentVariableIsEmpty("FIREBIRD") && SharedEmbeddedRoot().isEmpty())
    GTEST_SKIP() << "FIREBIRD was set before the tests started; the layer leaves it alone";
  EXPECT_EQ(qEnvironmentVariable("FIREBIRD"), SharedEmbeddedRoot());

  TempDir tmp;
  const QString installed = InstalledFirebirdRoot();
  // Building the root twice in one place must give the same path, and a dangling link placed
  // between the two calls must not stop the second.
  const QString root = MakeSharedEmbeddedRoot(tmp.path(), installed);
  QFile::remove(root + "/firebird.msg");
  QFile::link("/nowhere", root + "/firebird.msg");  // a stale link is repaired
  EXPECT_EQ(MakeSharedEmbeddedRoot(tmp.path(), installed), root);

  QFile conf(root + "/firebird.conf");
  ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(conf.readAll());
  // The mode line must come before the include of the installed configuration, so SuperClassic is
  // set ahead of everything the installed file brings in.
  const qsizetype mode = text.indexOf("ServerMode = SuperClassic\n");
  ASSERT_GE(mode, 0);
  EXPECT_GT(text.indexOf("include " + installed + "/firebird.conf"), mode);
  // Every other entry of the installed root, except firebird.conf and intl, must appear in the new
  // root as a link to its installed counterpart.
  for (const QString& entry : QDir(installed).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
    if (entry == "firebird.conf" || entry == "intl") continue;
    SCOPED_TRACE(entry.toStdString());
    EXPECT_EQ(QFileInfo(root + u'/' + entry).symLinkTarget(),
              QFileInfo(installed + u'/' + entry).absoluteFilePath());
  }
  // The character-set libraries have a real path inside the root, with the installed bytes.
  const QFileInfo library(root + "/intl/libfbintl.so");
  EXPECT_FALSE(library.isSymLink());
  EXPECT_EQ(library.canonicalFilePath(), library.absoluteFilePath());
  QFile ours(library.absoluteFilePath()), theirs(installed + "/intl/libfbintl.so");
  ASSERT_TRUE(ours.open(QIODevice::ReadOnly) && theirs.open(QIODevice::ReadOnly));
  EXPECT_TRUE(ours.readAll() == theirs.readAll());
}
