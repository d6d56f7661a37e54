// Unpacks one large 7z archive, made in this run by 7-Zip from a made-up suite folder, two
// ways on the same machine, turn about: through the update window's InstalaCompactado (every
// file staged beside its target and checked, then all renamed into place together) with its
// progress handlers bound (label, bar, message pumping), and with 7-Zip's own "7zz x".
// Each run starts from an empty destination with the disk flushed, so neither inherits the
// other's writeback.
//
// Usage: extract_bench [--rounds N] [--megabytes M] [--work FOLDER] [--archive FILE]
//                      [--save-archive FILE] [--pack "SWITCHES"] [--target RATIO]
//   --archive reuses an archive instead of making one; --save-archive keeps the one made;
//   --pack gives the switches of "7zz a" (default: none, 7-Zip's own defaults), for example
//   "-m0=LZMA2:d=8m:c=16m -mmt=2" (several LZMA2 blocks), "-ms=off" (a folder per file) or
//   "-mmt=1" (one LZMA2 block).
// Peak memory is measured for both ways: the window's as the process's peak resident set
// (VmHWM, reset before each of its rounds) less the resident set before the first round (so
// what earlier rounds left in the allocator counts against it), 7zz's as its own peak.
// Exit status 1 when a way fails, the trees differ, or the median of the rounds' time ratios
// (window / 7zz x) is above the target (default 1.05).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <string>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "BenchData.h"
#include "platform/os/Process.h"
#include "platform/ui/Application.h"
#include "updater/TFrmAtuModulo.h"

namespace {

struct Options {
  int rounds = 7;
  int megabytes = 200;
  QString work;
  QString archive;
  QString save_archive;
  QStringList pack;
  double target = 1.05;
};

Options Parse(const QStringList& args) {
  Options o;
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == "--rounds" && i + 1 < args.size())
      o.rounds = args[++i].toInt();
    else if (args[i] == "--megabytes" && i + 1 < args.size())
      o.megabytes = args[++i].toInt();
    else if (args[i] == "--work" && i + 1 < args.size())
      o.work = args[++i];
    else if (args[i] == "--archive" && i + 1 < args.size())
      o.archive = args[++i];
    else if (args[i] == "--save-archive" && i + 1 < args.size())
      o.save_archive = args[++i];
    else if (args[i] == "--pack" && i + 1 < args.size())
      o.pack = args[++i].split(u' ', Qt::SkipEmptyParts);
    else if (args[i] == "--target" && i + 1 < args.size())
      o.target = args[++i].toDouble();
  }
  return o;
}

bool Run(const QString& program, const QStringList& args, const QString& folder = {}) {
  QProcess p;
  if (!folder.isEmpty()) p.setWorkingDirectory(folder);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(program, args);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs a program and waits for it; its peak resident set in kB goes to `peak_kb`.
bool RunMeasured(const QStringList& command, long* peak_kb) {
  std::vector<std::string> args;
  for (const QString& a : command) args.push_back(a.toStdString());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int r = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (r != 0) return false;
  int status = 0;
  struct rusage usage;
  if (::wait4(pid, &status, 0, &usage) != pid) return false;
  *peak_kb = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A figure in kB from /proc/self/status ("VmHWM:", "VmRSS:"); -1 when missing.
long StatusKb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  return -1;
}
// The process's peak resident set, its current one, and the peak's reset to the current size.
long PeakKb() {
  return StatusKb("VmHWM:");
}
long CurrentKb() {
  return StatusKb("VmRSS:");
}
void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

double CpuSeconds(int who) {
  struct rusage u;
  ::getrusage(who, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Every file below a folder with its size, and a digest of its content when asked, to check
// that both ways unpacked the same tree.
struct FileId {
  qint64 size = 0;
  QByteArray digest;  // empty when not computed
};
using TreeIds = std::map<QString, FileId>;

TreeIds Tree(const QString& folder, bool content) {
  TreeIds tree;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    FileId id{it.fileInfo().size(), {}};
    QFile file(it.filePath());
    if (content && file.open(QIODevice::ReadOnly)) {
      QCryptographicHash hash(QCryptographicHash::Sha1);
      hash.addData(&file);
      id.digest = hash.result();
    }
    tree[QDir(folder).relativeFilePath(it.filePath())] = id;
  }
  return tree;
}

bool SameTree(const TreeIds& a, const TreeIds& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto& x, auto& y) {
           return x.first == y.first && x.second.size == y.second.size &&
                  (x.second.digest.isEmpty() || y.second.digest.isEmpty() ||
                   x.second.digest == y.second.digest);
         });
}

struct Sample {
  double wall = 0, cpu = 0;
  long peak_kb = 0;  // peak resident set of the way (the window: growth over its start)
};

QString LoadAverage() {
  QFile file("/proc/loadavg");
  return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2)
                                        : QStringLiteral("?");
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ui::Application().Initialize(argc, argv);
  const Options options = Parse(QCoreApplication::arguments());
  QTemporaryDir scratch(options.work.isEmpty() ? QDir::tempPath() + "/extract-bench-XXXXXX"
                                               : options.work + "/extract-bench-XXXXXX");
  const QString data = scratch.filePath("data");
  const QString archive =
      options.archive.isEmpty() ? scratch.filePath("suite.7z") : options.archive;

  QElapsedTimer clock;
  clock.start();
  if (options.archive.isEmpty()) {
    const int64_t bytes = bench::MakeSuiteFolder(data, options.megabytes);
    std::printf("data: %.1f MB in %zu files, made in %.1f s\n", bytes / 1048576.0,
                Tree(data, false).size(), clock.elapsed() / 1000.0);
    clock.restart();
    if (!Run("7zz", QStringList{"a", "-bd"} + options.pack + QStringList{archive, "*"}, data)) {
      std::fprintf(stderr, "7zz a failed\n");
      return 1;
    }
    QDir(data).removeRecursively();
    if (!options.save_archive.isEmpty()) QFile::copy(archive, options.save_archive);
  }
  std::printf("archive: %.1f MB (7zz a %s), packed in %.1f s\n", QFile(archive).size() / 1048576.0,
              options.pack.isEmpty() ? "with its default settings"
                                     : qPrintable(options.pack.join(u' ')),
              clock.elapsed() / 1000.0);

  // The window as the program makes it, shown, with its handlers bound to the component.
  updater::TFrmAtuModulo form(nullptr);
  form.DoCreate();
  form.Timer1->SetEnabled(false);  // as the update run does first: no run of its own here
  form.Show();

  // The window installs into the folder of its program, as in a run.
  const QString dest = scratch.filePath("dest");
  platform::os::ActAsProgramAt(dest + "/Ventrelo");
  long child_peak_kb = 0;
  using Way = std::function<bool()>;
  const std::vector<std::pair<const char*, Way>> ways = {
      {"window (InstalaCompactado: stage, commit)",
       [&] {
         // The archive arrives under its temporary name, as a fetch leaves it, and takes its
         // own name with the commit; it is not part of the tree compared with 7zz's.
         QDir().mkpath(dest);
         const QString received = dest + "/.kova-tmp-recebido-suite.zip";
         if (::link(QFile::encodeName(archive).constData(),
                    QFile::encodeName(received).constData()) != 0)
           return false;
         form.InstalaCompactado("suite.zip", "suite", received);
         return QFile::remove(dest + "/suite.zip");
       }},
      {"7zz x",
       [&] {
         return RunMeasured({"7zz", "x", "-y", "-bd", "-o" + dest, archive}, &child_peak_kb);
       }},
  };
  std::printf("load average before: %s\n", qPrintable(LoadAverage()));
  const long base_kb = CurrentKb();
  std::map<const char*, std::vector<Sample>> samples;
  TreeIds reference;
  std::map<const char*, bool> content_checked;
  for (int round = 0; round < options.rounds; ++round) {
    for (size_t k = 0; k < ways.size(); ++k) {
      // Alternate who goes first, so neither always runs on a warmer machine.
      const auto& [name, way] = ways[(k + size_t(round)) % ways.size()];
      QDir(dest).removeRecursively();
      ::sync();
      const double cpu_self = CpuSeconds(RUSAGE_SELF), cpu_children = CpuSeconds(RUSAGE_CHILDREN);
      ResetPeak();
      clock.restart();
      if (!way()) {
        std::fprintf(stderr, "%s failed\n", name);
        return 1;
      }
      Sample s;
      s.wall = clock.nsecsElapsed() / 1e9;
      s.peak_kb = std::string(name) == "7zz x" ? child_peak_kb : PeakKb() - base_kb;
      s.cpu = CpuSeconds(RUSAGE_SELF) - cpu_self + CpuSeconds(RUSAGE_CHILDREN) - cpu_children;
      samples[name].push_back(s);
      // The first tree of each way is compared byte for byte, the later ones by size.
      const bool content = !content_checked[name];
      content_checked[name] = true;
      const TreeIds tree = Tree(dest, content);
      if (reference.empty()) reference = tree;
      if (!SameTree(tree, reference)) {
        std::fprintf(stderr, "%s unpacked a different tree\n", name);
        return 1;
      }
      std::printf("round %d  %-38s %7.3f s wall  %7.3f s cpu  %6.1f MB peak\n", round + 1, name,
                  s.wall, s.cpu, s.peak_kb / 1024.0);
      std::fflush(stdout);
    }
  }
  QDir(dest).removeRecursively();

  std::printf(
      "\n| way | median wall (s) | best wall (s) | median cpu (s) | largest peak (MB) |\n"
      "|---|---|---|---|---|\n");
  std::map<const char*, double> median;
  for (const auto& [name, way] : ways) {
    std::vector<double> wall, cpu;
    long peak = 0;
    for (const Sample& s : samples[name]) {
      wall.push_back(s.wall);
      cpu.push_back(s.cpu);
      peak = std::max(peak, s.peak_kb);
    }
    median[name] = Median(wall);
    std::printf("| %s | %.3f | %.3f | %.3f | %.1f |\n", name, median[name],
                *std::min_element(wall.begin(), wall.end()), Median(cpu), peak / 1024.0);
  }
  // Each round ran both ways back to back, so their ratio sees the same machine load.
  std::vector<double> ratios;
  for (int round = 0; round < options.rounds; ++round)
    ratios.push_back(samples[ways[0].first][size_t(round)].wall /
                     samples[ways[1].first][size_t(round)].wall);
  std::printf("\nload average after: %s\n", qPrintable(LoadAverage()));
  std::printf(
      "ratio window / 7zz x: %.3f of median times, %.3f median of the rounds' ratios"
      " (target: at most %.2f)\n",
      median[ways[0].first] / median[ways[1].first], Median(ratios), options.target);
  form.DoDestroy();
  return Median(ratios) <= options.target ? 0 : 1;
}
