/*
 * Checks the updater's rules without running it. VersaoDiferente decides whether a catalogue row
 * is fetched by comparing the row's version text with the target's file version, which
 * VersaoArquivo reads and RemoveSeparadores reduces to digits. ParseModuleLine splits one
 * module-list line into fixed columns and derives its archive name. CarregaListaModulos reads a
 * whole list file in any of the encodings and line ends shown.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "support/PeFile.h"
#include "support/TempDir.h"
#include "updater/ModuleList.h"
#include "updater/Versions.h"

using namespace test_support;
using namespace updater;

TEST(Versions, CatalogueVersionAgainstTheTargetsFileVersion) {
  TempDir tmp;
  tmp.write("m8105.exe", MakePeWithVersion(8, 1, 0, 5));
  tmp.write("m81015a.exe", MakePeWithVersion(8, 1, 0, 15));
  tmp.write("m81015b.exe", MakePeWithVersion(8, 10, 1, 5));
  tmp.write("semversao.dll", "apenas dados");
  const struct {
    const char* versao;
    const char* target;
    bool fetch;
  } cases[] = {
      {"8105", "m8105.exe", false},
      {"8106", "m8105.exe", true},
      {"8104", "m8105.exe", true},  // an older catalogue version is fetched too
      {"0", "m8105.exe", false},    // zero turns the comparison off
      {"0", "semversao.dll", false},
      {"8.1.0.5", "m8105.exe", true},   // not a number: fetched on every run
      {"81015", "m81015a.exe", false},  // 8.1.0.15 and 8.10.1.5 both read 81015
      {"81015", "m81015b.exe", false},
      {"8105", "semversao.dll", true},  // no version reads as 0
      {"8105", "nao_existe.exe", true},
      {"abc", "m8105.exe", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VersaoDiferente(c.versao, tmp.file(c.target)), c.fetch)
        << c.versao << " " << c.target;
  // The upper-case name still reads m8105.exe's version.
  EXPECT_EQ(VersaoArquivo(tmp.file("M8105.EXE")), "8.1.0.5");
  EXPECT_EQ(VersaoArquivo(tmp.file("semversao.dll")), "0");
  // Dots, hyphens and slashes are dropped and the space and letter stay, so "8.1-0/5 x" gives
  // "8105 x".
  EXPECT_EQ(RemoveSeparadores("8.1-0/5 x"), "8105 x");
}

// Archive names are upper-cased with each .exe turned into .ZIP, so a.exe.exe gives A.ZIP.ZIP;
// other names keep their extension.
TEST(ModuleList, FixedColumnsAndTheArchiveName) {
  const struct {
    const char* line;
    const char* n;
    const char* d;
    const char* z;
  } cases[] = {
      {"Contabil8.exe        Contabilidade Pública", "Contabil8.exe", "Contabilidade Pública",
       "CONTABIL8.ZIP"},
      {"biblioteca.dll       Biblioteca", "biblioteca.dll", "Biblioteca", "BIBLIOTECA.DLL"},
      {"curto.exe", "curto.exe", "", "CURTO.ZIP"},
      {"", "", "", ""},
      {"a.exe.exe            x", "a.exe.exe", "x", "A.ZIP.ZIP"},
      // Blanks and control characters go, a DOS end-of-file mark included; no-break spaces
      // are part of the name.
      {"lib.dll\x1a", "lib.dll", "", "LIB.DLL"},
      {"\tlib.dll             Biblioteca\x1a", "lib.dll", "Biblioteca", "LIB.DLL"},
      {"lib.dll\u00a0             x", "lib.dll\u00a0", "x", "LIB.DLL\u00a0"},
  };
  for (const auto& c : cases) {
    const ModuleLine m = ParseModuleLine(QString::fromUtf8(c.line));
    EXPECT_EQ(m.N, QString::fromUtf8(c.n)) << c.line;
    EXPECT_EQ(m.D, QString::fromUtf8(c.d)) << c.line;
    EXPECT_EQ(m.Z, QString::fromUtf8(c.z)) << c.line;
  }
  // A first column padded to 21 characters, then 200 more, of which only 80 are kept.
  const QString long_line = QStringLiteral("X.EXE").leftJustified(21, u' ') + QString(200, u'd');
  EXPECT_EQ(ParseModuleLine(long_line).D.size(), 80);
}

// Without a byte-order mark the bytes read as a single-byte code page, so \xf4 gives ô. CR, LF and
// CRLF all end a line, and a final line end adds no line. The UTF-16 literal needs its length of
// 18 because it holds zero bytes.
TEST(ModuleList, DecodingAndLineEnds) {
  TempDir tmp;
  const struct {
    const char* name;
    QByteArray bytes;
    QStringList lines;
  } cases[] = {
      {"ansi.dat",
       "Tesouraria.exe       Tesouraria Municipal\r\nPatrim\xf4nio.exe\r\n",
       {"Tesouraria.exe       Tesouraria Municipal", "Patrimônio.exe"}},
      {"utf8.dat", "\xef\xbb\xbfPatrim\xc3\xb4nio.exe\nB.exe", {"Patrimônio.exe", "B.exe"}},
      {"utf16.dat",
       QByteArray("\xff\xfe"
                  "A\0.\0e\0x\0e\0\r\0\n\0B\0",
                  18),
       {"A.exe", "B"}},
      {"cr.dat", "A\rB\r", {"A", "B"}},
      {"vazio.dat", "", {}},
      {"so_quebra.dat", "\n", {""}},
  };
  for (const auto& c : cases) {
    tmp.write(c.name, c.bytes);
    EXPECT_EQ(CarregaListaModulos(tmp.file(c.name)), c.lines) << c.name;
  }
  // A missing file throws EOSError rather than giving an empty list.
  EXPECT_THROW(CarregaListaModulos(tmp.file("MODULOS.DAT")), platform::rtl::EOSError);
}
