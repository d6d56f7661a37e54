/*
 * Runs a program in a fresh QProcess with the given folder and environment and waits up to the
 * timeout. It fills a ProgramResult with the exit code, the crash flag, both outputs and the
 * elapsed time. MessageBoxes then picks the message-box event lines out of the captured standard
 * error.
 */
#include "support/ProgramRun.h"

#include <QElapsedTimer>
#include <QProcess>

namespace test_support {

QList<QByteArray> ProgramResult::MessageBoxes() const {
  QList<QByteArray> boxes;
  for (const QByteArray& line : err.split('\n'))
    if (line.startsWith("{\"event\":\"messagebox\"")) boxes << line;
  return boxes;
}

QString UpdaterProgram() {
  return QStringLiteral(KOVA_BINARY_DIR "/src/updater/Ventrelo");
}

QProcessEnvironment HeadlessEnvironment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.remove("QT_QPA_PLATFORM");
  env.insert("ATUALIZADOR_HEADLESS", "1");
  return env;
}

ProgramResult RunProgram(const QString& program, const QStringList& arguments,
                         const QString& working_folder, const QProcessEnvironment& environment,
                         int timeout_ms) {
  ProgramResult result;
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setWorkingDirectory(working_folder);
  process.setProcessEnvironment(environment);
  QElapsedTimer clock;
  clock.start();
  process.start();
  // A start that fails within 10 s returns the default result: exit code -1, no output, zero
  // elapsed time.
  if (!process.waitForStarted(10000)) return result;
  // On timeout the process is killed, and exit_code stays -1 with crashed false.
  if (!process.waitForFinished(timeout_ms)) {
    process.kill();
    process.waitForFinished();
  } else if (process.exitStatus() == QProcess::NormalExit) {
    result.exit_code = process.exitCode();
  } else {
    result.crashed = true;
  }
  result.elapsed_ms = clock.elapsed();
  result.out = process.readAllStandardOutput();
  result.err = process.readAllStandardError();
  return result;
}

}  // namespace test_support
