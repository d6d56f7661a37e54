// The run's record: what each update run did on this workstation, as JSON lines appended to
// ".kova-update.log" in the executable folder, for the people who look after the
// workstations. Every line carries the time, the run's id and the event. Writing the record
// never stops or changes the run; between runs (and in code that runs outside one) nothing
// is written.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace updater::record {

/// What happened to one file.
struct FileEvent {
  FileEvent(const QString& file_name, const QString& what) : name(file_name), action(what) {}
  QString name;
  QString action;  ///< "fetched", "copied", "unpacked", "refused" or "failed"
  std::optional<QString> from;  ///< the version it replaced; none: null
  std::optional<QString> to;    ///< the version it brought; none: null
  int64_t bytes = -1;           ///< -1: not told
  int64_t ms = -1;              ///< -1: not told
  QString error;                ///< the failure's message; empty: none
};

/// The record's file: ATUALIZADOR_LOG when set ("0" turns the record off: then empty), else
/// ".kova-update.log" in the executable folder.
QString RecordPath();

/// A program file's version for the record: none when the file is missing or has none.
std::optional<QString> VersionOf(const QString& path);

/// Starts a run's record with its "run-start" line; `source` is "catalogue" or "share". From
/// now on every message box shown is recorded too.
void BeginRun(const QString& source);
/// Ends it with "run-end": the program's exit status and the run's length.
void EndRun(int status);

void File(const FileEvent& event);
/// A file refused: by default, because its name would leave the executable folder.
void Refused(const QString& name, const QString& reason = QString());
/// An installer that ended (`exit` its status), could not be started (no `exit`), or was
/// started and left running (no `exit`, `running`).
void Installer(const QString& name, std::optional<int> exit, int64_t ms, bool running = false);
/// The module at the end: "started", "raised", "missing" or "failed" (it could not start).
void Module(const QString& name, const QString& action);

}  // namespace updater::record
