// Feeds random failures to the application's exception handler: a class, an engine code and a
// message text of any content, raised from an event handler as the program raises them. The
// boxes are recorded, not shown, and checked for what every answer must hold.
//
// Input: byte 0 picks the class, byte 1 holds flags (bit 0: the message is UTF-16 rather than
// UTF-8; bit 1: a data module "dm" with a component "Conexao" that is no connection exists;
// bit 2: the engine code is taken as it is rather than near the known codes), bytes 2-5 the
// engine code, the rest the message.
#include <QApplication>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "errors/uAppException.h"
#include "platform/db/DatabaseErrors.h"
#include "platform/rtl/Component.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"

namespace {

using namespace platform::db;
using namespace platform::rtl;

int boxes_shown = 0;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void Record(const platform::ui::MessageBoxRecord& box) {
  ++boxes_shown;
  Check(box.title == u"Atenção" || box.title == u"ERRO DE ESTRUTURA");
  Check(box.icon == u"information" || box.icon == u"warning" || box.icon == u"error");
  Check(!platform::ui::MessageBoxJson(box).isEmpty());
}

[[noreturn]] void Raise(uint8_t kind, const QString& m, int code) {
  switch (kind % 13) {
    case 0:
      throw Exception(m);
    case 1:
      throw EAbort(m);
    case 2:
      throw EConvertError(m);
    case 3:
      throw EExternal(m);
    case 4:
      throw EAccessViolation(m);
    case 5:
      throw EOSError(m, code);
    case 6:
      throw EDatabaseError(m);
    case 7:
      throw EFDException(m, code);
    case 8:
      throw EIBError(m, -1, code);
    case 9:
      throw EIBInterBaseError(m, -1, code);
    case 10:
      throw EIBInterBaseRoleError(m, -1, code);
    case 11:
      throw EIBClientError(m, -1, code);
    default:
      throw std::runtime_error(m.toStdString());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The handler is a form, so a window system must exist; no display is used.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "app_exception_fuzz";
  static char* argv[] = {name, nullptr};
  static QApplication application(argc, argv);
  platform::ui::SetMessageBoxObserver(Record);
  errors::Instala_AppException();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const uint8_t kind = data[0], flags = data[1];
  uint32_t raw;
  std::memcpy(&raw, data + 2, 4);
  // Most codes drawn near the table's, so both its rows and the gaps between them are hit.
  const int code = (flags & 4) ? int(raw) : 335544300 + int(raw % 512);
  const char* text = reinterpret_cast<const char*>(data + 6);
  const size_t length = size - 6;
  QString message;
  if (flags & 1) {
    // Any units at all, lone surrogate halves included.
    std::u16string units(length / 2, u'\0');
    std::memcpy(units.data(), text, units.size() * 2);
    message = QString(reinterpret_cast<const QChar*>(units.data()), qsizetype(units.size()));
  } else {
    message = QString::fromUtf8(text, qsizetype(length));
  }

  TComponent* dm = nullptr;
  if (flags & 2) {
    dm = new TComponent(&platform::ui::Application());
    dm->SetName(QStringLiteral("dm"));
    (new TComponent(dm))->SetName(QStringLiteral("Conexao"));
  }
  boxes_shown = 0;
  platform::ui::Application().Dispatch(nullptr, [&] { Raise(kind, message, code); });
  // Without a database connection to reopen there is never a second box.
  Check(boxes_shown <= 1);
  delete dm;
  return 0;
}
