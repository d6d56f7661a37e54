#include "platform/os/Spawn.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <vector>

#include "platform/os/Files.h"

extern char** environ;

namespace platform::os {
namespace {

// The attributes every child gets: its own session, the default action for every signal and
// nothing blocked, whatever this process had set for its own threads.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attr_);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setsigdefault(&attr_, &all);
    posix_spawnattr_setflags(&attr_,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

// The child's working folder and the files it keeps: standard input, output and error, and
// the one file passed on, as descriptor 3.
class SpawnActions {
 public:
  SpawnActions(const QByteArray& folder, int passed_file) {
    posix_spawn_file_actions_init(&actions_);
    if (!folder.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions_, folder.constData());
    int first_closed = 3;
    if (passed_file >= 0) {
      // dup2 onto itself would keep close-on-exec; a descriptor of 3 moves through 4 first.
      if (passed_file == 3) {
        posix_spawn_file_actions_adddup2(&actions_, 3, 4);
        passed_file = 4;
      }
      posix_spawn_file_actions_adddup2(&actions_, passed_file, 3);
      first_closed = 4;
    }
    posix_spawn_file_actions_addclosefrom_np(&actions_, first_closed);
  }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// The program's path as this process sees it: a relative one is taken from the current
// folder, not from the child's working folder.
QByteArray ProgramPath(const QString& program) {
  const QString absolute =
      QDir::isAbsolutePath(program) ? program : QDir::currentPath() + u'/' + program;
  return NativePath(absolute);
}

}  // namespace

pid_t StartProgram(const SpawnRequest& request) {
  if (request.program.isEmpty()) {
    errno = ENOENT;
    return -1;
  }
  const QByteArray path = ProgramPath(request.program);
  const QByteArray folder =
      request.working_folder.isEmpty() ? QByteArray() : NativePath(request.working_folder);

  std::vector<QByteArray> storage;
  storage.reserve(size_t(request.arguments.size()) + 1);
  storage.push_back(QFile::encodeName(request.program));
  for (const QString& argument : request.arguments) storage.push_back(argument.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);

  const SpawnAttributes attributes;
  const SpawnActions actions(folder, request.passed_file);
  pid_t pid = -1;
  const int error =
      ::posix_spawn(&pid, path.constData(), actions.get(), attributes.get(), argv.data(), environ);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return pid;
}

int WaitForProgram(pid_t pid) {
  int status = 0;
  pid_t ended;
  do {
    ended = ::waitpid(pid, &status, 0);
  } while (ended < 0 && errno == EINTR);
  if (ended < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace platform::os
