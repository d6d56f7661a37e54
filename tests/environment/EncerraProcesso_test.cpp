#include "environment/EncerraProcesso.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <vector>

#include "platform/os/Process.h"
#include "platform/os/Spawn.h"
#include "support/QtPrint.h"
#include "support/StandIns.h"
#include "support/TempDir.h"

using environment::EncerraProcesso;
using namespace test_support;

namespace {

// A scratch installation in <tmp>/Sist/KOVA_8 with the updater's program file "living" in it.
// Every test uses program names of its own: the walk sees every process of the workstation,
// those of tests running beside this one included.
class EncerraProcessoTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = tmp_.file("Sist/KOVA_8");
    QDir().mkpath(folder_);
    QDir().mkpath(tmp_.file("Outra"));
    platform::os::ActAsProgramAt(folder_ + "/Ventrelo");
  }
  void TearDown() override {
    for (const pid_t pid : started_) {
      ::kill(pid, SIGKILL);
      platform::os::WaitForProgram(pid);
    }
    platform::os::ActAsProgramAt({});
  }
  pid_t Start(const QString& name, const char* sleep_ms = "60000") {
    ScopedEnv sleep("STANDIN_SLEEP_MS", sleep_ms);
    const QString program = folder_ + u'/' + name;
    if (!QFile::exists(program)) InstallProgram(StandInProgram(), folder_, name);
    const pid_t pid = platform::os::StartProgram({program, {}, {}});
    if (pid > 0) started_.push_back(pid);
    return pid;
  }
  static bool Running(pid_t pid) {
    const char state = ProcessState(pid);
    return state != 0 && state != 'Z';
  }
  // Reaps a child that was ended and tells how it ended.
  int Ended(pid_t pid) {
    std::erase(started_, pid);
    return platform::os::WaitForProgram(pid);
  }
  void WriteIni(const QByteArray& text) { tmp_.write("Sist/KOVA_8/KOVA.INI", text); }

  TempDir tmp_;
  QString folder_;
  std::vector<pid_t> started_;
  ScopedEnv domain_{"USERDOMAIN", QString()};
  ScopedEnv profile_{"APPDATA", tmp_.file("perfil")};
};

}  // namespace

TEST(ProcessoCorresponde, BareNamesMatchTheFileAndPathsTheWholePathIgnoringTheCaseOfAToZ) {
  const struct {
    const char* nome;
    const char* program;
    bool matches;
  } cases[] = {
      {"modulo8.exe", "/opt/Sist/KOVA_8/MODULO8.EXE", true},
      {"MODULO8.EXE", "/opt/Sist/KOVA_8/modulo8.exe", true},
      {"/opt/Outra/modulo8.exe", "/opt/Sist/KOVA_8/MODULO8.EXE", false},
      {"/OPT/SIST/kova_8/modulo8.exe", "/opt/Sist/KOVA_8/MODULO8.EXE", true},
      {"KOVA_8/MODULO8.EXE", "/opt/Sist/KOVA_8/MODULO8.EXE", false},  // a folder: the whole path
      {"modulo8", "/opt/Sist/KOVA_8/modulo8.exe", false},
      {"modulo8.exe", "/opt/Sist/KOVA_8/xmodulo8.exe", false},
      {"módulo8.exe", "/opt/MÓDULO8.EXE", false},  // only A-Z have a case here
      {"MÓDULO8.exe", "/opt/MÓDULO8.EXE", true},
      {"", "/opt/Sist/KOVA_8/MODULO8.EXE", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.nome) + " / " + c.program);
    EXPECT_EQ(
        environment::ProcessoCorresponde(QString::fromUtf8(c.nome), QString::fromUtf8(c.program)),
        c.matches);
  }
}

TEST_F(EncerraProcessoTest, EndsEveryCopyOfTheModuleByNameOrByItsOwnPathOnly) {
  const pid_t first = Start("MODULO8.EXE");
  const pid_t second = Start("MODULO8.EXE");
  const pid_t other = Start("OUTRO8.EXE");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  ASSERT_GT(other, 0);

  // Another folder's program of the same name is not this one.
  EXPECT_FALSE(EncerraProcesso(tmp_.file("Outra/modulo8.exe")));
  EXPECT_TRUE(Running(first));
  EXPECT_TRUE(Running(second));

  EXPECT_TRUE(EncerraProcesso("modulo8.exe"));
  EXPECT_EQ(Ended(first), 128 + SIGKILL);
  EXPECT_EQ(Ended(second), 128 + SIGKILL);
  EXPECT_TRUE(Running(other));
  EXPECT_FALSE(EncerraProcesso("modulo8.exe"));  // nothing left to end

  // Its own full path, in another case, does match.
  const pid_t third = Start("MODULO8.EXE");
  ASSERT_GT(third, 0);
  EXPECT_TRUE(EncerraProcesso(folder_.toUpper() + "/modulo8.exe"));
  EXPECT_EQ(Ended(third), 128 + SIGKILL);
  EXPECT_TRUE(Running(other));
}

TEST_F(EncerraProcessoTest, TerminalServicesAndMultiAccessStandAside) {
  const struct {
    const char* ini;
    const char* domain;
    bool ends;
  } cases[] = {
      {"[KOVA]\nTERMINAL_SERVICES=S\n", nullptr, false},
      {"[KOVA]\nTERMINAL_SERVICES= S \nMULTI_ACESSO=N\n", "OUTRO", false},
      {"[KOVA]\nTERMINAL_SERVICES=s\n", nullptr, true},  // upper case only
      {"[KOVA]\nMULTI_ACESSO=S\n", "VARNHOLTLOCAL", false},
      {"[KOVA]\nMULTI_ACESSO= S\n", " varnholtlocal ", false},
      {"[KOVA]\nMULTI_ACESSO=N\n", "VARNHOLTLOCAL", true},
      {"[KOVA]\nMULTI_ACESSO=\n", "VARNHOLTLOCAL", true},
      {"[KOVA]\nMULTI_ACESSO=s\n", "VARNHOLTLOCAL", true},
      {"", "VARNHOLTLOCAL", true},
      {"[KOVA]\nMULTI_ACESSO=S\n", "VARNHOLT", true},  // other domains do not read it
      {"[KOVA]\nMULTI_ACESSO=S\n", nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ini) + " domain " + (c.domain ? c.domain : "(unset)"));
    WriteIni(c.ini);
    ScopedEnv domain("USERDOMAIN", c.domain ? QString::fromLatin1(c.domain) : QString());
    const pid_t pid = Start("ISENTO8.EXE");
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(EncerraProcesso("isento8.exe"));  // stood aside, or ended it
    if (c.ends) {
      EXPECT_EQ(Ended(pid), 128 + SIGKILL);
    } else {
      EXPECT_TRUE(Running(pid));
      ::kill(pid, SIGKILL);
      Ended(pid);
    }
  }
}

TEST_F(EncerraProcessoTest, ProcessesWhoseProgramCannotBeReadAreLeftAlone) {
  // An ended process not yet collected by its parent has no program to read.
  const pid_t zombie = Start("ZUMBI8.EXE", "0");
  ASSERT_GT(zombie, 0);
  ASSERT_TRUE(WaitForProcessState(zombie, 'Z'));
  EXPECT_FALSE(EncerraProcesso("zumbi8.exe"));
  EXPECT_EQ(Ended(zombie), 0);  // it ended by itself, not by a signal

  EXPECT_FALSE(EncerraProcesso("nenhum8.exe"));
}
