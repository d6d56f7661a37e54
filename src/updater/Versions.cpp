/*
 * Reads a program file's version as text and compares a catalogue VERSAO with it as numbers.
 * Conversion errors are caught: a VERSAO that is not a number is not "off", and it then counts as
 * different.
 */
#include "updater/Versions.h"

#include "platform/os/FileVersion.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"

namespace updater {

QString VersaoArquivo(const QString& path) {
  const auto version = platform::os::ReadFileVersion(path);
  return version ? version->ToString() : QStringLiteral("0");
}

QString RemoveSeparadores(const QString& text) {
  QString result = text;
  result.remove(u'-').remove(u'.').remove(u'/');
  return result;
}

bool VersaoDesligada(const QString& versao) {
  try {
    // The leading "0" makes a VERSAO of only separators read as zero, so the comparison is off.
    return platform::rtl::StrToFloat(QStringLiteral("0") + RemoveSeparadores(versao)) <= 0;
  } catch (const platform::rtl::Exception&) {
    return false;
  }
}

bool VersaoDiferente(const QString& versao, const QString& target_path) {
  using platform::rtl::StrToFloat;
  try {
    const QString target_version = VersaoArquivo(target_path);
    if (VersaoDesligada(versao)) return false;
    return StrToFloat(versao) != StrToFloat(RemoveSeparadores(target_version));
  } catch (const platform::rtl::Exception&) {
    return true;
  }
}

}  // namespace updater
