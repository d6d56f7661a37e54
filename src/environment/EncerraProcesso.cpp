/*
 * Finds the other processes that run a given program and kills them. Two checks can skip the whole
 * job first: terminal-services mode, and a local-domain user with multi-access set. Matching is
 * done by ProcessoCorresponde, which folds case through SameTextAscii.
 */
#include "environment/EncerraProcesso.h"

#include "environment/MakerDomains.h"
#include "environment/Settings.h"
#include "platform/os/Files.h"
#include "platform/os/IniFile.h"
#include "platform/os/ProcessList.h"

namespace environment {
namespace {

QChar FoldAscii(QChar c) {
  // Only a-z are shifted, by 32 code units. Accented letters must therefore match exactly, so "é"
  // and "É" differ.
  return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - (u'a' - u'A')) : c;
}

QString FileNamePart(const QString& path) {
  return path.mid(path.lastIndexOf(platform::os::kPathDelim) + 1);
}

// Multi-access lets the maker's staff keep modules open while an update runs.
bool MultiAcesso() {
  const platform::os::TIniFile ini(DiretorioIni(QStringLiteral("KOVA.INI")) +
                                   QStringLiteral("Kova.ini"));
  return IsYes(ini.ReadString(QStringLiteral("KOVA"), QStringLiteral("MULTI_ACESSO"), QString()));
}

}  // namespace

bool SameTextAscii(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

bool ProcessoCorresponde(const QString& nome, const QString& program_path) {
  // A name with a folder part is compared with the whole program path. With "/" as the separator,
  // "app" matches "/opt/x/APP", but "x/app" does not because the lengths differ.
  if (FileNamePart(nome) != nome) return SameTextAscii(program_path, nome);
  return SameTextAscii(FileNamePart(program_path), nome);
}

bool EncerraProcesso(const QString& nome) {
  if (EmTerminalServices()) return true;
  if (UserDomain() == kDominioLocal && MultiAcesso()) return true;

  bool ended = false;
  const pid_t self = platform::os::CurrentProcessId();
  for (const pid_t pid : platform::os::RunningProcesses()) {
    // This process is skipped, so the caller never kills itself.
    if (pid == self) continue;
    const std::optional<QString> program = platform::os::ProcessProgramPath(pid);
    if (!program || !ProcessoCorresponde(nome, *program)) continue;
    // Once set, ended stays true; a later kill that fails does not clear it.
    if (platform::os::KillProcess(pid)) ended = true;
  }
  return ended;
}

}  // namespace environment
