/*
 * Gets the engine's master interface once per process, only after the shared embedded root is
 * prepared. Turns a failed status into EFDException, carrying its formatted text and the first
 * engine error code.
 */
#include "platform/db/FirebirdClient.h"

#include <QStringDecoder>
#include <mutex>
#include <vector>

#include "platform/db/DatabaseErrors.h"
#include "platform/db/EmbeddedRoot.h"
#include "platform/rtl/Win1252.h"

namespace platform::db {

Firebird::IMaster* FirebirdMaster() {
  static std::once_flag once;
  static Firebird::IMaster* master = nullptr;
  // call_once runs the root preparation only once, even when several threads call this first, and
  // always before the client library is used.
  std::call_once(once, [] {
    PrepareSharedEmbeddedRoot();
    master = Firebird::fb_get_master_interface();
  });
  return master;
}

int FirstErrorCode(Firebird::IStatus* status) {
  const intptr_t* v = status->getErrors();
  // The status holds (kind, value) pairs up to isc_arg_end; the first isc_arg_gds pair supplies
  // the code, and 0 is returned when there is none.
  for (; v && v[0] != isc_arg_end; v += 2)
    if (v[0] == isc_arg_gds) return int(v[1]);
  return 0;
}

QString FormatStatus(Firebird::IStatus* status) {
  std::vector<char> buffer(16 * 1024);
  FirebirdMaster()->getUtilInterface()->formatStatus(buffer.data(), unsigned(buffer.size()),
                                                     status);
  // The message is read up to the first zero byte in the buffer.
  const QByteArray bytes(buffer.data());
  // File names come in the system's UTF-8, object names in the connection's code page.
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8.decode(bytes);
  // If any byte is not valid UTF-8, the whole message is read as Windows-1252 instead.
  return utf8.hasError() ? platform::rtl::FromWin1252(bytes) : text;
}

void RaiseEngineError(Firebird::IStatus* status) {
  throw EFDException(FormatStatus(status), FirstErrorCode(status));
}

}  // namespace platform::db
