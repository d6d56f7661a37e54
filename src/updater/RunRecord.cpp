/*
 * Writes the run's record as one compact JSON object per line. A single static Run, reached
 * through Current, holds whether a run is active, its id, the record's path, the secret to mask
 * and a clock. BeginRun fills it and starts recording message boxes. EndRun writes the last line,
 * drops the listener and resets Run, so Write drops every event outside that span or when the path
 * is empty. File, Refused, Installer and Module turn their arguments into fields for Write.
 */
#include "updater/RunRecord.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "data/UpdateDatabaseCredentials.h"
#include "environment/Settings.h"
#include "platform/os/Files.h"
#include "platform/os/Process.h"
#include "updater/FileNames.h"
#include "platform/os/RecordFile.h"
#include "platform/ui/MessageBox.h"
#include "updater/Versions.h"

namespace updater::record {
namespace {

// The size limit passed to AppendRecordLine with every line: 1 MiB.
constexpr int64_t kRecordLimit = 1024 * 1024;

struct Run {
  bool active = false;
  QString id;
  QString path;
  QString secret;  // what must never reach the record, whatever carried it there
  QElapsedTimer clock;
};

Run& Current() {
  static Run run;
  return run;
}

// Every occurrence of the secret becomes "***"; an empty secret leaves the text as it is.
QString Clean(QString text) {
  const QString& secret = Current().secret;
  if (!secret.isEmpty()) text.replace(secret, QStringLiteral("***"));
  return text;
}

void Write(const QString& event, const QJsonObject& fields) {
  const Run& run = Current();
  if (!run.active || run.path.isEmpty()) return;
  // Converting to the current offset makes the ISO text end in an explicit offset such as -03:00.
  const QDateTime now = QDateTime::currentDateTime();
  QJsonObject line{{QStringLiteral("time"),
                    now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs)},
                   {QStringLiteral("run"), run.id},
                   {QStringLiteral("event"), event}};
  // Only string values pass through Clean. Fields are inserted after time, run and event, so a
  // field with one of those keys would replace it.
  for (auto it = fields.begin(); it != fields.end(); ++it)
    line.insert(it.key(), it.value().isString() ? QJsonValue(Clean(it.value().toString()))
                                                : it.value());
  platform::os::AppendRecordLine(run.path, QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n',
                                 kRecordLimit);
}

QJsonValue TextOrNull(const std::optional<QString>& text) {
  return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

}  // namespace

QString RecordPath() {
  // "0" switches the record off; any other non-empty value is the path itself.
  const QString setting = platform::os::GetEnvironmentVariable(QStringLiteral("ATUALIZADOR_LOG"));
  if (setting == u"0") return QString();
  if (!setting.isEmpty()) return setting;
  return environment::ExecutableFolder() + QStringLiteral(".kova-update.log");
}

std::optional<QString> VersionOf(const QString& path) {
  if (!platform::os::FileExists(path)) return std::nullopt;
  const QString version = VersaoArquivo(path);
  // A version of "0" is recorded as null, just like a missing file.
  if (version == u"0") return std::nullopt;
  return version;
}

void BeginRun(const QString& source) {
  Run& run = Current();
  run.active = true;
  // Id128 gives 32 hex digits without braces or dashes; the first 16 become the run's id.
  run.id = QUuid::createUuid().toString(QUuid::Id128).left(16);
  run.path = RecordPath();
  // The update database's password is masked in every string field written during the run.
  run.secret = data::TabExePassword();
  run.clock.start();
  // Box texts go through Write and so through Clean, and stop being recorded once EndRun removes
  // the listener.
  platform::ui::SetMessageBoxListener([](const platform::ui::MessageBoxRecord& box) {
    Write(QStringLiteral("box"),
          {{QStringLiteral("title"), box.title}, {QStringLiteral("text"), box.text}});
  });
  Write(QStringLiteral("run-start"),
        {{QStringLiteral("program"), QStringLiteral(KOVA_VERSION)},
         {QStringLiteral("user"), platform::os::UserName()},
         {QStringLiteral("host"), platform::os::HostName()},
         {QStringLiteral("folder"), environment::ExecutableFolder()},
         {QStringLiteral("source"), source}});
}

void EndRun(int status) {
  Run& run = Current();
  Write(QStringLiteral("run-end"),
        {{QStringLiteral("status"), status}, {QStringLiteral("ms"), run.clock.elapsed()}});
  platform::ui::SetMessageBoxListener({});
  // The run-end line is written first, because resetting clears `active`, and Write ignores
  // everything after that until the next BeginRun.
  run = Run();
}

void File(const FileEvent& event) {
  QJsonObject fields{{QStringLiteral("name"), event.name},
                     {QStringLiteral("action"), event.action},
                     {QStringLiteral("from"), TextOrNull(event.from)},
                     {QStringLiteral("to"), TextOrNull(event.to)}};
  // Values of -1 and an empty error are left out, not written as null.
  if (event.bytes >= 0) fields.insert(QStringLiteral("bytes"), qint64(event.bytes));
  if (event.ms >= 0) fields.insert(QStringLiteral("ms"), qint64(event.ms));
  if (!event.error.isEmpty()) fields.insert(QStringLiteral("error"), event.error);
  Write(QStringLiteral("file"), fields);
}

void Refused(const QString& name, const QString& reason) {
  FileEvent event(name, QStringLiteral("refused"));
  // An empty reason falls back to kNomeForaDaPasta.
  event.error = reason.isEmpty() ? kNomeForaDaPasta : reason;
  File(event);
}

void Installer(const QString& name, std::optional<int> exit, int64_t ms, bool running) {
  QJsonObject fields{
      {QStringLiteral("name"), name},
      {QStringLiteral("exit"), exit ? QJsonValue(*exit) : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("ms"), qint64(ms)}};
  // The key appears only when true, so a missing key means not left running.
  if (running) fields.insert(QStringLiteral("running"), true);
  Write(QStringLiteral("installer"), fields);
}

void Module(const QString& name, const QString& action) {
  Write(QStringLiteral("module"),
        {{QStringLiteral("name"), name}, {QStringLiteral("action"), action}});
}

}  // namespace updater::record
