/*
 * Tests how the settings code picks the folder an INI file is read from: the executable's folder
 * in the normal case, or a per-user copy under the profile when the INI's terminal-services flag
 * is on. The fixture fakes an installation by pointing the process's program path into a temporary
 * folder and APPDATA at a profile folder beneath it, then writes INI text beside that
 * "executable". Each test calls DiretorioIni, EmTerminalServices or RetornaDiretorio and checks
 * both the returned path and which folders were created on disk. A counting installer hook shows
 * whether resolving the INI folder also installed the exception handler.
 */
#include "environment/Settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <cstdlib>

#include "environment/FolderResolver.h"
#include "environment/SettingsFolder.h"
#include "platform/os/Process.h"
#include "platform/rtl/Exception.h"
#include "support/TempDir.h"

using namespace environment;
using test_support::TempDir;

namespace {

// Counts the calls made through the hook given to SetExceptionHandlerInstaller; Install resets it
// to zero, so a check sees only the calls made since the last Install.
int installs = 0;
void CountInstall() {
  ++installs;
}

// A scratch installation: the program "lives" in <tmp>/<exe_dir>/, the profile in <tmp>/perfil.
class SettingsTest : public testing::Test {
 protected:
  // Every test starts with the program at <tmp>/Sist/KOVA_8/Ventrelo; a test that needs another
  // folder or program name calls Install again.
  void SetUp() override { Install(QStringLiteral("Sist/KOVA_8")); }
  // The fake program path, the installer hook and the environment variables are process-wide, so
  // they are reset here or they would leak into later tests.
  void TearDown() override {
    platform::os::ActAsProgramAt({});
    SetExceptionHandlerInstaller(nullptr);
    unsetenv("APPDATA");
    unsetenv("USERDOMAIN");
  }
  // exe_folder_ keeps a trailing slash because the code under test returns folders with one and
  // the tests compare plain strings; USERDOMAIN is cleared so a value from the host cannot switch
  // on the city folder.
  void Install(const QString& exe_dir, const QString& program = QStringLiteral("Ventrelo")) {
    exe_folder_ = tmp_.file(exe_dir) + u'/';
    QDir().mkpath(exe_folder_);
    platform::os::ActAsProgramAt(exe_folder_ + program);
    setenv("APPDATA", tmp_.file("perfil").toLocal8Bit().constData(), 1);
    unsetenv("USERDOMAIN");
    installs = 0;
    SetExceptionHandlerInstaller(&CountInstall);
  }
  // Truncate matters in loops: a shorter value written over a longer one must not leave the old
  // tail behind; the file is closed when f leaves scope, before the code under test reads it.
  void WriteIni(const QString& name, const QByteArray& text) {
    QFile f(exe_folder_ + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  QString Profile(const QString& rest) const { return tmp_.file("perfil/") + rest; }

  TempDir tmp_;
  QString exe_folder_;
};

}  // namespace

// With the city flag on, the folder above the last executable folder is kept and its spaces become
// underscores ("D:\Sist\Santa Rosa\KOVA_8\" gives "Santa_Rosa\KOVA_8\"); with it off, only the
// last name is kept. "C:\KOVA_8\" yields "C:" as the city part, "/KOVA_8/" has no parent so none
// is added, and a blank profile comes back unchanged.
TEST(PerUserFolder, BuildsTheProfilePathWithAnySeparator) {
  const struct {
    const char* profile;
    const char* exe;
    char sep;
    bool city;
    const char* expected;
  } cases[] = {
      {"C:\\Users\\usuario1\\AppData\\Roaming", "C:\\Sist\\KOVA_8\\", '\\', false,
       "C:\\Users\\usuario1\\AppData\\Roaming\\Varnholt\\KOVA_8\\"},
      {"C:\\Users\\u\\AppData\\Roaming", "D:\\Sist\\Santa Rosa\\KOVA_8\\", '\\', true,
       "C:\\Users\\u\\AppData\\Roaming\\Varnholt\\Santa_Rosa\\KOVA_8\\"},
      {"C:\\P", "C:\\KOVA_8\\", '\\', true, "C:\\P\\Varnholt\\C:\\KOVA_8\\"},
      {"/home/u/.config", "/opt/Varnholt/Porto Alegre/KOVA_8/", '/', true,
       "/home/u/.config/Varnholt/Porto_Alegre/KOVA_8/"},
      {"/home/u/.config", "/KOVA_8/", '/', true, "/home/u/.config/Varnholt/KOVA_8/"},
      {"  ", "/opt/KOVA_8/", '/', true, "  "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PerUserFolder(c.profile, c.exe, QChar(c.sep), c.city).toStdString(), c.expected)
        << c.profile << " " << c.exe;
}

// The value is trimmed and then compared to "S" with case kept, so "  S  " counts but "s" and
// "Sim" do not; an empty value or a missing INI both read as off.
TEST_F(SettingsTest, TerminalServicesFlagAcceptsOnlyUpperCaseS) {
  const struct {
    const char* value;
    bool on;
  } cases[] = {{"S", true},    {"  S  ", true}, {"s", false},
               {"Sim", false}, {"N", false},    {"", false}};
  for (const auto& c : cases) {
    WriteIni("KOVA.INI", QByteArray("[KOVA]\nTERMINAL_SERVICES=") + c.value + "\n");
    EXPECT_EQ(EmTerminalServices(), c.on) << c.value;
  }
  QFile::remove(exe_folder_ + "KOVA.INI");
  EXPECT_FALSE(EmTerminalServices());
}

// The file is written as "kova.ini" with section "[kova]" but asked for as "KOVA.INI", so finding
// the file and reading the key must both ignore case; with the flag off nothing is made under the
// profile, and the handler is still installed once.
TEST_F(SettingsTest, OutsideTerminalServicesTheExecutableFolderIsUsed) {
  WriteIni("kova.ini", "[kova]\nTERMINAL_SERVICES=N\n");
  EXPECT_EQ(DiretorioIni("KOVA.INI"), exe_folder_);
  EXPECT_FALSE(QDir(Profile("Varnholt")).exists());
  EXPECT_EQ(installs, 1);
}

// The second call finds the profile copy already there and returns it without copying again, so
// the edit made beside the executable never reaches the user's copy.
TEST_F(SettingsTest, TerminalServicesCopiesTheFileOnceAndNeverRefreshesIt) {
  WriteIni("Kova.Ini", "[KOVA]\nTERMINAL_SERVICES=S\nAno=2024\n");
  const QString expected = Profile("Varnholt/KOVA_8/");
  EXPECT_EQ(DiretorioIni("KOVA.INI"), expected);
  QFile copy(expected + "KOVA.INI");
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), "[KOVA]\nTERMINAL_SERVICES=S\nAno=2024\n");
  copy.close();

  WriteIni("Kova.Ini", "[KOVA]\nTERMINAL_SERVICES=S\nAno=2025\n");
  EXPECT_EQ(DiretorioIni("KOVA.INI"), expected);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), "[KOVA]\nTERMINAL_SERVICES=S\nAno=2024\n");
}

// The city part is switched on either by the INSTALL key (the value " S" is trimmed) or by the
// USERDOMAIN value " varnholtdc " with its surrounding spaces; any other domain, such as
// PREFEITURA, gives the path with no city part.
TEST_F(SettingsTest, CityFolderFromTheKeyOrTheMakersControllerDomain) {
  Install("D/Santa Rosa/KOVA_8");
  WriteIni("KOVA.INI",
           "[KOVA]\nTERMINAL_SERVICES=S\nTERMINAL_SERVICES_INSTALL_VARNHOLT_CIDADE_KOVA_EXES= S\n");
  EXPECT_EQ(DiretorioIni("KOVA.INI"), Profile("Varnholt/Santa_Rosa/KOVA_8/"));

  Install("E/Porto Alegre/KOVA_8");
  WriteIni("KOVA.INI", "[KOVA]\nTERMINAL_SERVICES=S\n");
  setenv("USERDOMAIN", " varnholtdc ", 1);
  EXPECT_EQ(DiretorioIni("KOVA.INI"), Profile("Varnholt/Porto_Alegre/KOVA_8/"));
  setenv("USERDOMAIN", "PREFEITURA", 1);
  EXPECT_EQ(DiretorioIni("KOVA.INI"), Profile("Varnholt/KOVA_8/"));
}

// Both failures (a source file that does not exist, a profile folder that mkpath cannot create)
// quietly return the executable folder instead of raising an error.
TEST_F(SettingsTest, FailuresFallBackToTheExecutableFolder) {
  WriteIni("KOVA.INI", "[KOVA]\nTERMINAL_SERVICES=S\n");
  // The file asked for is not beside the executables: nothing to copy.
  EXPECT_EQ(DiretorioIni("OUTRO.INI"), exe_folder_);
  // The profile lies under a plain file: the folder cannot be made, even by root.
  tmp_.write("bloqueio", "x");
  setenv("APPDATA", tmp_.file("bloqueio/perfil").toLocal8Bit().constData(), 1);
  EXPECT_EQ(DiretorioIni("KOVA.INI"), exe_folder_);
}

// An APPDATA holding only spaces counts as unset, so the per-user base comes from XDG_CONFIG_HOME
// instead.
TEST_F(SettingsTest, BlankAppDataFallsBackToTheXdgConfigHome) {
  WriteIni("KOVA.INI", "[KOVA]\nTERMINAL_SERVICES=S\n");
  setenv("APPDATA", "   ", 1);
  const QByteArray old_xdg = qgetenv("XDG_CONFIG_HOME");
  setenv("XDG_CONFIG_HOME", tmp_.file("xdg").toLocal8Bit().constData(), 1);
  EXPECT_EQ(DiretorioIni("KOVA.INI"), tmp_.file("xdg/Varnholt/KOVA_8/"));
  // isNull tells "was unset" apart from "was set to empty", so the host's original state is
  // restored exactly.
  if (old_xdg.isNull())
    unsetenv("XDG_CONFIG_HOME");
  else
    setenv("XDG_CONFIG_HOME", old_xdg, 1);
}

// NomeExecutavel lowercases the name and drops everything from the first dot ("a.exe.exe" gives
// "a"); only the server program's base name skips the installer, and every other name installs it
// once per DiretorioIni call.
TEST_F(SettingsTest, SiblingServerProgramInstallsNoHandler) {
  const struct {
    const char* program;
    const char* base;
    int installs;
  } cases[] = {{"ZANT_SERVIDOR.EXE", "zant_servidor", 0},
               {"zant_servidor", "zant_servidor", 0},
               {"Setup.EXE", "setup", 1},
               {"a.exe.exe", "a", 1},
               {"Ventrelo", "ventrelo", 1}};
  for (const auto& c : cases) {
    Install("Sist/KOVA_8", c.program);
    EXPECT_EQ(NomeExecutavel(), c.base);
    DiretorioIni("KOVA.INI");
    EXPECT_EQ(installs, c.installs) << c.program;
  }
}

// The expected folders come from the share's grandparent with the upper-case folder name, not from
// the share's own "kova_8" spelling; asking for "td" or "EXE" must not create the ARQ folder for
// the Ano value.
TEST_F(SettingsTest, ResolverCreatesItsFoldersOrNamesTheOneItCouldNotCreate) {
  const QString share = tmp_.file("share/Varnholt/kova_8/Dados/");
  WriteIni("KOVA.INI",
           ("[KOVA]\nServidor=srvdb\nAno=2024\nDiretorio_Servidor=" + share + "\n").toUtf8());
  EXPECT_EQ(RetornaDiretorio("td"), tmp_.file("share/Varnholt/KOVA_8/KALDEN/"));
  EXPECT_TRUE(QDir(tmp_.file("share/Varnholt/KOVA_8/KALDEN")).exists());
  EXPECT_EQ(RetornaDiretorio("EXE"), tmp_.file("share/Varnholt/KOVA_8/"));
  EXPECT_FALSE(QDir(share + "ARQ2024").exists());  // "EXE" and "TD" make nothing else

  // With a plain file where the share should be, RetornaDiretorio raises an Exception whose
  // message names the full folder it could not create: the share plus ARQ, the Ano value and
  // EXPORTA/.
  tmp_.write("readonly", "x");  // a file where the share should be
  const QString blocked = tmp_.file("readonly/");
  WriteIni("KOVA.INI",
           ("[KOVA]\nServidor=srvdb\nAno=2024\nDiretorio_Servidor=" + blocked + "\n").toUtf8());
  try {
    RetornaDiretorio("DE");
    ADD_FAILURE() << "no error";
  } catch (const platform::rtl::Exception& e) {
    EXPECT_EQ(e.Message(), "Não é possível criar o diretório: " + blocked + "ARQ2024/EXPORTA/");
  }
}

namespace {

// Every folder beneath `root`, as paths relative to it.
QStringList FoldersBeneath(const QString& root) {
  // Subdirectories makes the walk recursive, so a created "share/ARQ2024/BCK" also lists its
  // ancestors "share" and "share/ARQ2024".
  QStringList folders;
  QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) folders << QDir(root).relativeFilePath(it.next());
  return folders;
}

}  // namespace

// For each code, the root is wiped and refilled with either server-mode or local-mode INI text,
// and then exactly one folder, together with its ancestors, may appear beneath it.
TEST_F(SettingsTest, EachCodeCreatesItsOwnFolderAndNoOther) {
  // Beneath "srv": the share the workstation mounts, the definitions share, and the base
  // as the database server names it (which the workstation must never create).
  const QString root = tmp_.file("srv/");
  // Server mode is the text that has a Servidor key; the Caminho_Base_ entries are paths on the
  // database server, so no code may create dbside or dbfotos here.
  const QByteArray server =
      "[KOVA]\nServidor=srvdb\nAno=2024\nDiretorio_Servidor=" + (root + "share/").toUtf8() +
      "\nDiretorio_Servidor_KALDEN=" + (root + "defs/KOVA_8/x/").toUtf8() +
      "\nDiretorio_Servidor_FOTOS=" + (root + "fotos/").toUtf8() +
      "\nCaminho_Base_Dados=" + (root + "dbside/").toUtf8() +
      "\nCaminho_Base_Fotos=" + (root + "dbfotos/").toUtf8() + "\n";
  // Local mode has no Servidor key, so the backup, temp, export and import folders are expected
  // under Caminho_Base_Dados instead of the share.
  const QByteArray local = "[KOVA]\nAno=2024\nCaminho_Base_Dados=" + (root + "base/").toUtf8() +
                           "\nDiretorio_Servidor=" + (root + "share/").toUtf8() + "\n";
  const struct {
    bool server_mode;
    const char* code;
    const char* created;  // beneath "srv"; "" when the code creates nothing
  } cases[] = {
      {true, "TD", "defs/KOVA_8/KALDEN"},
      {true, "BKAD", "share/ARQ2024/BCK"},
      {true, "BKAB", "share/ARQ2024/BCK"},
      {true, "TPD", "share/ARQ2024/TEMP"},
      {true, "TPB", "share/ARQ2024/TEMP"},
      {true, "DE", "share/ARQ2024/EXPORTA"},
      {true, "DI", "share/ARQ2024/IMPORTA"},
      {true, "RTM", "share/RTM"},
      {false, "BKAD", "base/ARQ2024/BCK"},
      {false, "BKAB", "base/ARQ2024/BCK"},
      {false, "TPB", "base/ARQ2024/TEMP"},
      {false, "TPD", "base/ARQ2024/TEMP"},
      {false, "DE", "base/ARQ2024/EXPORTA"},
      {false, "DI", "base/ARQ2024/IMPORTA"},
      {false, "RTM", "base/RTM"},
  };
  // These codes are allowed to return a path but must not create anything beneath the root in
  // server mode.
  const char* const server_creates_nothing[] = {"D",  "DF",  "B",   "BF",  "DA",  "DS",  "BA",
                                                "BP", "BS",  "B2A", "B3A", "B4A", "B5A", "TB",
                                                "BK", "BKF", "BKA", "BKT", "AP",  "EXE", "X"};
  const char* const local_creates_nothing[] = {"B",   "D",   "BK", "BA",  "DA", "B2A",
                                               "B3A", "B4A", "AP", "EXE", "TB", "TD"};
  auto check = [&](bool server_mode, const char* code, const QString& created) {
    SCOPED_TRACE(std::string(server_mode ? "server " : "local ") + code);
    // Wiping the root before each case keeps folders made by an earlier code from being charged to
    // this one.
    QDir(root).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(root));
    WriteIni("KOVA.INI", server_mode ? server : local);
    const QString result = RetornaDiretorio(code);
    const QStringList made = FoldersBeneath(root);
    if (created.isEmpty()) {
      EXPECT_TRUE(made.isEmpty()) << made.join(' ').toStdString();
      return;
    }
    EXPECT_TRUE(QDir(root + created).exists()) << made.join(' ').toStdString();
    // A folder is allowed only if it is the expected one or one of its ancestors; the appended
    // slashes stop a partial name matching, so "share/ARQ" is not taken as an ancestor of
    // "share/ARQ2024".
    for (const QString& folder : made)
      EXPECT_TRUE((created + u'/').startsWith(folder + u'/'))
          << "also made " << folder.toStdString();
    // Only in local mode must the returned path equal the created folder with a trailing slash;
    // server-mode results are checked only through what they created.
    if (!server_mode) {
      EXPECT_EQ(result, root + created + u'/');
    }
  };
  for (const auto& c : cases) check(c.server_mode, c.code, QString::fromUtf8(c.created));
  for (const char* code : server_creates_nothing) check(true, code, {});
  for (const char* code : local_creates_nothing) check(false, code, {});
}
