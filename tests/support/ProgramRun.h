// Runs a program as a separate process, as a user would start it, and collects what it did.
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace test_support {

struct ProgramResult {
  int exit_code = -1;  ///< -1 when it crashed or did not end in time
  bool crashed = false;
  QByteArray out;
  QByteArray err;
  qint64 elapsed_ms = 0;
  /// The standard-error lines that are message-box events of a headless run.
  QList<QByteArray> MessageBoxes() const;
};

/// The updater program as built.
QString UpdaterProgram();

/// Environment for a headless run: the current one without any display, with
/// ATUALIZADOR_HEADLESS=1.
QProcessEnvironment HeadlessEnvironment();

ProgramResult RunProgram(const QString& program, const QStringList& arguments,
                         const QString& working_folder, const QProcessEnvironment& environment,
                         int timeout_ms = 60000);

}  // namespace test_support
