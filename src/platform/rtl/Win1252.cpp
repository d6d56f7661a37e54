/*
 * Bytes and characters correspond one to one, through kHigh for 0x80..0x9F and directly elsewhere,
 * so in both directions the output length equals the input length.
 */
#include "platform/rtl/Win1252.h"

#include <QStringDecoder>
#include <array>

namespace platform::rtl {
namespace {

// 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

QString FromWin1252(const QByteArray& bytes) {
  QString text(bytes.size(), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char c : bytes) {
    const unsigned char b = static_cast<unsigned char>(c);
    *out++ = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(char16_t(b));
  }
  return text;
}

QByteArray ToWin1252(const QString& text) {
  QByteArray bytes(text.size(), Qt::Uninitialized);
  char* out = bytes.data();
  for (const QChar ch : text) {
    const char16_t u = ch.unicode();
    char b = '?';
    // Any other code unit is looked up in kHigh; one not found, including each half of a surrogate
    // pair, stays '?'.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      b = static_cast<char>(u);
    } else {
      for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == u) b = static_cast<char>(0x80 + i);
    }
    *out++ = b;
  }
  return bytes;
}

QString DecodeTextFile(const QByteArray& bytes) {
  // The marks are tested in this order: UTF-8, then UTF-16 little-endian, then big-endian. Text
  // without a mark is read byte by byte as Windows-1252.
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  if (bytes.startsWith("\xFF\xFE")) {
    auto decode = QStringDecoder(QStringDecoder::Utf16LE);
    return decode(bytes.mid(2));
  }
  if (bytes.startsWith("\xFE\xFF")) {
    auto decode = QStringDecoder(QStringDecoder::Utf16BE);
    return decode(bytes.mid(2));
  }
  return FromWin1252(bytes);
}

}  // namespace platform::rtl
