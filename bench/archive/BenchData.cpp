/*
 * Builds a synthetic folder of files whose contents resemble programs, libraries, reports,
 * pictures and help pages, so that packing sees realistic mixes. One generator drives everything:
 * MakeSuiteFolder seeds it, then asks FileOf for each file in a fixed order. FileOf fills each
 * file in blocks of at most 64 KB and picks, for each block, one of four appenders with odds set
 * by the file's kind: code-like bytes, text, table records or random noise. Each appender adds
 * exactly the requested number of bytes to the end of the string and draws from the shared
 * generator, so the output depends only on the seed and that call order.
 */
#include "BenchData.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <random>
#include <string>
#include <vector>

namespace bench {
namespace {

using Random = std::mt19937_64;

// Machine code: frequent opcodes, relative calls, repeated sequences and immediates.
void AppendCode(std::string& out, size_t size, Random& rng) {
  static const unsigned char kOps[] = {0x8B, 0x89, 0x48, 0x83, 0xFF, 0x0F, 0x85, 0x84, 0x74,
                                       0x75, 0xC3, 0x55, 0x5D, 0x50, 0x58, 0x33, 0xC0, 0x01,
                                       0x8D, 0x45, 0xEC, 0xF8, 0x24, 0x04, 0x08, 0x10, 0x00};
  const size_t end = out.size() + size;
  while (out.size() < end) {
    // Each step chooses as follows: 50% one to three table bytes, 12% a 0xE8 byte plus a 4-byte
    // offset, 20% a back-copy once more than 4096 bytes exist, and otherwise 4 random bytes;
    // before 4096 bytes exist, the back-copy share also goes to random bytes.
    const unsigned r = rng() % 100;
    if (r < 50) {
      for (unsigned n = 1 + rng() % 3; n > 0; --n) {
        // Drawing two indices and keeping the smaller gives the 27 entries falling odds, from
        // 53/729 (about 7%) for the first down to 1/729 for the last.
        const unsigned a = rng() % sizeof kOps, b = rng() % sizeof kOps;
        out += char(kOps[std::min(a, b)]);  // the first opcodes are the most frequent
      }
    } else if (r < 62) {
      // The offset lies in [-65536, 65535] and is written in the machine's byte order.
      const int32_t rel = int32_t(rng() % 131072) - 65536;
      out += char(0xE8);
      out.append(reinterpret_cast<const char*>(&rel), 4);
    } else if (r < 82 && out.size() > 4096) {
      const size_t length = 8 + rng() % 56;
      // The source starts between 64 and 64 + 32767 bytes back, so a copy of at most 63 bytes lies
      // wholly inside what already exists; the 4096-byte guard keeps the subtraction from
      // wrapping.
      const size_t from = out.size() - 64 - rng() % std::min<size_t>(out.size() - 64, 32768);
      out.append(out, from, length);
    } else {
      const uint32_t value = uint32_t(rng());
      out.append(reinterpret_cast<const char*>(&value), 4);
    }
  }
  // The last step can pass end by up to 63 bytes, for example a long copy that starts 10 bytes
  // before end, so the string is cut back to exactly size.
  out.resize(end);
}

// Text: words of a small made-up vocabulary, with Windows line ends.
void AppendText(std::string& out, size_t size, Random& rng) {
  // The vocabulary is built once, on the first call, from its own generator seeded with 7, so the
  // words are the same for every seed and only the choice among them follows rng.
  static std::vector<std::string> words;
  if (words.empty()) {
    static const char* kSyllables[] = {"ca",  "de", "ta",  "men", "ro", "pa", "li",
                                       "qui", "sa", "ção", "to",  "ra", "ne", "do",
                                       "cu",  "ri", "vel", "mo",  "es", "al"};
    Random w(7);
    for (int i = 0; i < 400; ++i) {
      std::string word;
      // Each word has one to four syllables, and some syllables are multibyte UTF-8.
      for (unsigned n = 1 + w() % 4; n > 0; --n) word += kSyllables[w() % 20];
      words.push_back(word);
    }
  }
  const size_t end = out.size() + size;
  while (out.size() < end) {
    // Taking the smaller of two draws favours low-index words, which gives a skewed word
    // frequency.
    out += words[std::min(rng() % words.size(), rng() % words.size())];
    // About one word in twelve ends a line with CR LF, and the rest are followed by a space.
    out += rng() % 12 == 0 ? "\r\n" : " ";
  }
  out.resize(end);
}

// Records of a report or table: growing keys, small values, names, padding.
void AppendTable(std::string& out, size_t size, Random& rng) {
  const size_t end = out.size() + size;
  // Keys start below 1000 on each call and rise by 1 to 3 per record, for example 500, then 501 to
  // 503.
  uint32_t key = uint32_t(rng() % 1000);
  while (out.size() < end) {
    key += 1 + rng() % 3;
    const uint32_t value = uint32_t(rng() % 5000);
    // The record is zero-filled: a 4-byte key, a 4-byte value, "ITEM" with five digits and its
    // terminator, then zero padding up to 32 bytes.
    char record[32] = {};
    std::memcpy(record, &key, 4);
    std::memcpy(record + 4, &value, 4);
    std::snprintf(record + 8, 16, "ITEM%05u", unsigned(rng() % 3000));
    out.append(record, sizeof record);
  }
  out.resize(end);
}

// Already compressed data (pictures, packed resources).
void AppendNoise(std::string& out, size_t size, Random& rng) {
  const size_t start = out.size();
  out.resize(start + size);
  // Only whole 8-byte words are filled, so when size is not a multiple of 8 the last 1 to 7 bytes
  // keep the zeros that resize gave them.
  for (size_t i = start; i + 8 <= out.size(); i += 8) {
    const uint64_t v = rng();
    std::memcpy(&out[i], &v, 8);
  }
}

enum class Kind { kProgram, kLibrary, kReport, kPicture, kHelp };

// A file of one kind: its content mixes kinds in 64 KB blocks, as real files do.
std::string FileOf(Kind kind, size_t size, Random& rng) {
  std::string out;
  out.reserve(size);
  // Program and library files start with these two bytes and the blocks fill the rest; for
  // example, size 100000 gives blocks of 65536 and 34462 bytes after the prefix.
  if (kind == Kind::kProgram || kind == Kind::kLibrary) out = "MZ";
  while (out.size() < size) {
    const size_t block = std::min<size_t>(65536, size - out.size());
    // One draw per block chooses its content, so a file is a patchwork of regions that compress
    // differently.
    const unsigned r = rng() % 100;
    switch (kind) {
      case Kind::kProgram:
      case Kind::kLibrary:
        if (r < 55)
          AppendCode(out, block, rng);
        else if (r < 85)
          AppendNoise(out, block, rng);
        else if (r < 95)
          AppendTable(out, block, rng);
        else
          AppendText(out, block, rng);
        break;
      case Kind::kReport:
        if (r < 60)
          AppendTable(out, block, rng);
        else
          AppendText(out, block, rng);
        break;
      case Kind::kPicture:
        if (r < 95)
          AppendNoise(out, block, rng);
        else
          AppendTable(out, block, rng);
        break;
      case Kind::kHelp:
        AppendText(out, block, rng);
        break;
    }
  }
  // This only shrinks the string when size is below the two-byte prefix; otherwise the appenders
  // have already stopped at exactly size.
  out.resize(size);
  return out;
}

int64_t Write(const QString& path, const std::string& bytes) {
  // The parent folder is created first, and a file that cannot be opened counts as 0 bytes.
  QDir().mkpath(path.left(path.lastIndexOf(u'/')));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
  return file.write(bytes.data(), qint64(bytes.size()));
}

}  // namespace

int64_t MakeSuiteFolder(const QString& folder, int megabytes, uint64_t seed) {
  Random rng(seed);
  // For example, 100 MB gives a scale of 0.5, so mb(48) is 25165824 bytes; help pages are sized in
  // plain bytes and do not scale.
  const double scale = megabytes / 200.0;  // the shares below add up to about 200 MB
  const auto mb = [&](double m) { return size_t(m * scale * 1024 * 1024); };
  int64_t total = 0;
  total += Write(folder + "/KOVA8.exe", FileOf(Kind::kProgram, mb(48), rng));
  total += Write(folder + "/TesourariaKOVA8.exe", FileOf(Kind::kProgram, mb(24), rng));
  // Libraries take 0.50 to 2.99 MB before scaling; the size is drawn before FileOf starts drawing,
  // which keeps the sequence fixed for a seed.
  for (int i = 0; i < 40; ++i)
    total += Write(folder + QStringLiteral("/bin/lib%1.dll").arg(i),
                   FileOf(Kind::kLibrary, mb(0.5 + (rng() % 250) / 100.0), rng));
  // Reports take 0.05 to 0.29 MB before scaling.
  for (int i = 0; i < 200; ++i)
    total += Write(folder + QStringLiteral("/relatorios/rel%1.fr3").arg(i),
                   FileOf(Kind::kReport, mb(0.05 + (rng() % 25) / 100.0), rng));
  // Pictures take 0.10 to 0.39 MB before scaling.
  for (int i = 0; i < 100; ++i)
    total += Write(folder + QStringLiteral("/imagens/img%1.png").arg(i),
                   FileOf(Kind::kPicture, mb(0.1 + (rng() % 30) / 100.0), rng));
  for (int i = 0; i < 300; ++i)
    total += Write(folder + QStringLiteral("/ajuda/pagina%1.htm").arg(i),
                   FileOf(Kind::kHelp, 2048 + rng() % 18432, rng));
  return total;
}

}  // namespace bench
