// The handler's rules as plain functions: a failure's class and message text in, the box to
// show and the reconnection to attempt out. Nothing here shows a box or touches a connection.
#pragma once

#include <QString>
#include <optional>

#include "platform/rtl/Exception.h"

namespace errors {

/// A message box: title, text as shown ("\r" breaks lines) and the icon flag.
struct Box {
  QString title;
  QString text;
  unsigned icon;
};

/// What happens to the shared connection "Conexao" after a connection-failure box.
/// F: tag 1, close, open. D: parameter box, tag 1, close, open. G: parameter box, tag 1,
/// close, tag 33, open.
enum class Reconnect { None, F, D, G };

/// The handler's answer to one failure: at most one box, then the reconnection.
struct Reply {
  std::optional<Box> box;
  Reconnect reconnect = Reconnect::None;
};

/// The answer for any failure except an engine failure (EIBInterBaseError), which has its own
/// table. `debugger_present` decides whether an access violation is shown.
Reply ClassifyFailure(const platform::rtl::Exception& E, bool debugger_present);

/// The database failures' rules, ending with the connection failure of `variant` (F or D).
Reply DatabaseChain(const QString& M, Reconnect variant);

/// The rules for failures of no known class, ending with reconnection variant G.
Reply GeneralChain(const QString& M);

/// Names taken out of the class library's and the engine's texts.
struct FieldAndTable {
  QString field;
  QString table;
};
/// From "<data set>: Field '<name>' not found" and "Field '<name>' is not of the expected type".
FieldAndTable FieldAndTableOf(const QString& M);
/// From the engine's "Table unknown\n<name>\n...".
QString UnknownTableOf(const QString& M);
/// From the engine's "...Column unknown\n<name>\n...".
QString UnknownColumnOf(const QString& M);
/// "<value> is not a valid value for field '<name>'. The allowed range is <low> to <high>"
/// in Portuguese, with the two percentage fields under their full names.
QString RangeMessage(const QString& M);

}  // namespace errors
