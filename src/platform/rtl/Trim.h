// The one trim of the suite's texts: blanks and control characters (everything up to the
// blank, U+0020) go from both ends, and nothing else does; a no-break space or another
// Unicode space stays, as a DOS end-of-file mark (0x1A) goes.
#pragma once

#include <QString>

namespace platform::rtl {

QString Trim(const QString& s);

}  // namespace platform::rtl
