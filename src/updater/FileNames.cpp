#include "updater/FileNames.h"

namespace updater {

bool IsPlainFileName(const QString& name) {
  return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
         !name.contains(u'\\') && !name.contains(QChar(u'\0'));
}

}  // namespace updater
