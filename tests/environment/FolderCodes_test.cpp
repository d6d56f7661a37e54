/*
 * Tests ResolveFolderCode, which maps a short code to a folder or database path built from the
 * settings. It also returns a folder to create when the row needs one. Server mode (Servidor set)
 * tells apart the share seen by the workstation, the base path with a server name and colon in
 * front, and the base path alone. Local mode (Servidor empty) builds every known row from
 * Caminho_Base_Dados and sends unknown codes to the definitions folder. Year codes add or subtract
 * offsets from Ano without 32-bit wraparound, and the separator depends on the workstation, the
 * server's system and the row.
 */
#include "environment/FolderCodes.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"

using environment::FolderLocation;
using environment::FolderSettings;
using environment::ResolveFolderCode;

namespace {

struct Case {
  const char* code;
  const char* result;
  const char* created;  // "" when the code creates nothing
};

// Resolves each code against the same settings and separator, and compares both outputs.
void Check(const FolderSettings& s, QChar sep, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const FolderLocation got = ResolveFolderCode(QString::fromUtf8(c.code), s, sep);
    EXPECT_EQ(got.result.toStdString(), c.result);
    EXPECT_EQ(got.create_folder.toStdString(), c.created);
  }
}

// Server-mode settings with no photo share and none of the definitions keys, so DF, TD and TB fall
// back to the general share, server and base.
FolderSettings WindowsServer() {
  FolderSettings s;
  s.Ano = "2024";
  s.Servidor = "srvdb";
  s.ServidorFOTOS = "srvfotos";
  s.Caminho_Base_Dados = "D:\\Dados\\Varnholt\\KOVA_8\\";
  s.Caminho_Base_Fotos = "D:\\Fotos\\";
  s.Diretorio_Servidor = "\\\\srv\\Varnholt\\kova_8\\Dados\\";
  return s;
}

}  // namespace

TEST(FolderCodes, ServerModeTableOnAWindowsWorkstation) {
  // D is the share plus "ARQ", the year and a separator; B puts Servidor and a colon before
  // Caminho_Base_Dados; BK is that base with no server. A trailing A subtracts a year and S adds
  // one, while DA3 and DS2 subtract their number. A number between B and A subtracts it, and
  // anything after the A is ignored. EXE cuts the share at the suite folder, upper-cased, and an
  // unknown code gives an empty result.
  Check(WindowsServer(), u'\\',
        {{"D", "\\\\srv\\Varnholt\\kova_8\\Dados\\ARQ2024\\", ""},
         {"DF", "\\\\srv\\Varnholt\\kova_8\\Dados\\FOTOS\\", ""},
         {"B", "srvdb:D:\\Dados\\Varnholt\\KOVA_8\\ARQ2024\\", ""},
         {"BF", "srvfotos:D:\\Fotos\\FOTOS\\KOVAFOTOS.FDB", ""},
         {"DA", "\\\\srv\\Varnholt\\kova_8\\Dados\\ARQ2023\\", ""},
         {"DA3", "\\\\srv\\Varnholt\\kova_8\\Dados\\ARQ2021\\", ""},
         {"DS", "\\\\srv\\Varnholt\\kova_8\\Dados\\ARQ2025\\", ""},
         {"DS2", "\\\\srv\\Varnholt\\kova_8\\Dados\\ARQ2022\\", ""},
         {"BA", "srvdb:D:\\Dados\\Varnholt\\KOVA_8\\ARQ2023\\", ""},
         {"BP2", "srvdb:D:\\Dados\\Varnholt\\KOVA_8\\ARQ2026\\", ""},
         {"BP", "srvdb:D:\\Dados\\Varnholt\\KOVA_8\\ARQ2025\\", ""},
         {"BS3", "srvdb:D:\\Dados\\Varnholt\\KOVA_8\\ARQ2021\\", ""},
         {"B4A", "srvdb:D:\\Dados\\Varnholt\\KOVA_8\\ARQ2020\\", ""},
         {"b5axyz", "srvdb:D:\\Dados\\Varnholt\\KOVA_8\\ARQ2019\\", ""},
         {"TD", "\\\\srv\\Varnholt\\KOVA_8\\KALDEN\\", "\\\\srv\\Varnholt\\KOVA_8\\KALDEN\\"},
         {"TB", "srvdb:D:\\Dados\\Varnholt\\KOVA_8\\KALDEN\\", ""},
         {"BK", "D:\\Dados\\Varnholt\\KOVA_8\\ARQ2024\\", ""},
         {"BKF", "D:\\Fotos\\FOTOS\\KOVAFOTOS.FDB", ""},
         {"BKA", "D:\\Dados\\Varnholt\\KOVA_8\\ARQ2023\\", ""},
         {"BKT", "D:\\Dados\\Varnholt\\KOVA_8\\ARQ2024\\TEMP\\", ""},
         {"BKAD", "\\\\srv\\Varnholt\\kova_8\\Dados\\ARQ2024\\BCK\\",
          "\\\\srv\\Varnholt\\kova_8\\Dados\\ARQ2024\\BCK\\"},
         {"BKAB", "D:\\Dados\\Varnholt\\KOVA_8\\ARQ2024\\BCK\\",
          "\\\\srv\\Varnholt\\kova_8\\Dados\\ARQ2024\\BCK\\"},
         {"AP", "\\\\srv\\Varnholt\\kova_8\\Dados\\", ""},
         {"TPB", "D:\\Dados\\Varnholt\\KOVA_8\\ARQ2024\\TEMP\\",
          "\\\\srv\\Varnholt\\kova_8\\Dados\\ARQ2024\\TEMP\\"},
         {"DE", "\\\\srv\\Varnholt\\kova_8\\Dados\\ARQ2024\\EXPORTA\\",
          "\\\\srv\\Varnholt\\kova_8\\Dados\\ARQ2024\\EXPORTA\\"},
         {"RTM", "\\\\srv\\Varnholt\\kova_8\\Dados\\RTM\\",
          "\\\\srv\\Varnholt\\kova_8\\Dados\\RTM\\"},
         {"EXE", "\\\\srv\\Varnholt\\KOVA_8\\", ""},
         {"XYZ", "", ""}});
}

// Every key set to a value of its own, so that a row reading the wrong key shows.
FolderSettings EveryKeySet() {
  // The suite folder name stays in its own lower case in the outputs, except in TD and EXE, where
  // CutAtSuiteFolder has run.
  FolderSettings s;
  s.Ano = "2024";
  s.Servidor = "srvdb";
  s.ServidorFOTOS = "srvfotos";
  s.ServidorKALDEN = "srvkalden";
  s.Caminho_Base_Dados = "D:\\Dados\\Varnholt\\kova_8\\Base\\";
  s.Caminho_Base_Fotos = "F:\\Fotos\\";
  s.Diretorio_Servidor = "\\\\srv\\Varnholt\\kova_8\\Dados\\";
  s.Caminho_Base_Dados_KALDEN = "K:\\Definicoes\\";
  s.Diretorio_Servidor_KALDEN = "\\\\srvk\\Defs\\kova_8\\Share\\";
  s.Diretorio_Servidor_FOTOS = "\\\\srvf\\Imagens\\";
  return s;
}

TEST(FolderCodes, ServerModeEveryRowWithEveryKeySet) {
  // The share as the workstation sees it, and the same base as the database server sees it.
  const std::string ds = "\\\\srv\\Varnholt\\kova_8\\Dados\\";
  const std::string db = "srvdb:D:\\Dados\\Varnholt\\kova_8\\Base\\";
  const std::string bk = "D:\\Dados\\Varnholt\\kova_8\\Base\\";
  // DF reads Diretorio_Servidor_FOTOS, and BF and BKF read Caminho_Base_Fotos. TD cuts
  // Diretorio_Servidor_KALDEN at the suite folder, while TB joins ServidorKALDEN to
  // Caminho_Base_Dados_KALDEN without cutting. A negative number flips the direction: DA-3 gives
  // 2027 and BP-3 gives 2021. TPB and BKAB return the base path but create the share path.
  const struct {
    const char* code;
    std::string result;
    std::string created;
  } cases[] = {
      {"D", ds + "ARQ2024\\", ""},
      {"DF", "\\\\srvf\\Imagens\\FOTOS\\", ""},
      {"B", db + "ARQ2024\\", ""},
      {"BF", "srvfotos:F:\\Fotos\\FOTOS\\KOVAFOTOS.FDB", ""},
      // Year offsets: without a number, and with one (subtracted except by "BP").
      {"DA", ds + "ARQ2023\\", ""},
      {"DA3", ds + "ARQ2021\\", ""},
      {"DS", ds + "ARQ2025\\", ""},
      {"DS3", ds + "ARQ2021\\", ""},
      {"BA", db + "ARQ2023\\", ""},
      {"BA3", db + "ARQ2021\\", ""},
      {"BP", db + "ARQ2025\\", ""},
      {"BP3", db + "ARQ2027\\", ""},
      {"BS", db + "ARQ2025\\", ""},
      {"BS3", db + "ARQ2021\\", ""},
      {"DA-3", ds + "ARQ2027\\", ""},
      {"BP-3", db + "ARQ2021\\", ""},
      {"B2A", db + "ARQ2022\\", ""},
      {"B3A", db + "ARQ2021\\", ""},
      {"B4A", db + "ARQ2020\\", ""},
      {"B5A", db + "ARQ2019\\", ""},
      {"B2A9", db + "ARQ2022\\", ""},
      {"b3a-x", db + "ARQ2021\\", ""},
      // The definitions folder: its own share and server keys.
      {"TD", "\\\\srvk\\Defs\\KOVA_8\\KALDEN\\", "\\\\srvk\\Defs\\KOVA_8\\KALDEN\\"},
      {"TB", "srvkalden:K:\\Definicoes\\KALDEN\\", ""},
      {"BK", bk + "ARQ2024\\", ""},
      {"BKF", "F:\\Fotos\\FOTOS\\KOVAFOTOS.FDB", ""},
      {"BKA", bk + "ARQ2023\\", ""},
      {"BKT", bk + "ARQ2024\\TEMP\\", ""},
      {"BKAD", ds + "ARQ2024\\BCK\\", ds + "ARQ2024\\BCK\\"},
      {"BKAB", bk + "ARQ2024\\BCK\\", ds + "ARQ2024\\BCK\\"},
      {"AP", ds, ""},
      {"TPD", ds + "ARQ2024\\TEMP\\", ds + "ARQ2024\\TEMP\\"},
      {"TPB", bk + "ARQ2024\\TEMP\\", ds + "ARQ2024\\TEMP\\"},
      {"DE", ds + "ARQ2024\\EXPORTA\\", ds + "ARQ2024\\EXPORTA\\"},
      {"DI", ds + "ARQ2024\\IMPORTA\\", ds + "ARQ2024\\IMPORTA\\"},
      {"RTM", ds + "RTM\\", ds + "RTM\\"},
      {"EXE", "\\\\srv\\Varnholt\\KOVA_8\\", ""},
      {"BKAX", "", ""},
      {"X", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const FolderLocation got = ResolveFolderCode(QString::fromUtf8(c.code), EveryKeySet(), u'\\');
    EXPECT_EQ(got.result.toStdString(), c.result);
    EXPECT_EQ(got.create_folder.toStdString(), c.created);
  }
}

// The sum is not wrapped. For example, "DA-2147483648" gives 2024 + 2147483648 = 2147485672, and
// with Ano at -2147483648, "DA2147483647" gives -4294967295.
TEST(FolderCodes, YearOffsetsBeyondThirtyTwoBits) {
  FolderSettings s = EveryKeySet();
  Check(s, u'\\',
        {{"DA-2147483648", "\\\\srv\\Varnholt\\kova_8\\Dados\\ARQ2147485672\\", ""},
         {"BS-2147483648", "srvdb:D:\\Dados\\Varnholt\\kova_8\\Base\\ARQ2147485672\\", ""},
         {"BP-2147483648", "srvdb:D:\\Dados\\Varnholt\\kova_8\\Base\\ARQ-2147481624\\", ""},
         {"DS2147483647", "\\\\srv\\Varnholt\\kova_8\\Dados\\ARQ-2147481623\\", ""}});
  s.Ano = "-2147483648";
  Check(s, u'\\',
        {{"DA2147483647", "\\\\srv\\Varnholt\\kova_8\\Dados\\ARQ-4294967295\\", ""},
         {"BP2147483647", "srvdb:D:\\Dados\\Varnholt\\kova_8\\Base\\ARQ-1\\", ""},
         {"B5A", "srvdb:D:\\Dados\\Varnholt\\kova_8\\Base\\ARQ-2147483653\\", ""},
         {"BKA", "D:\\Dados\\Varnholt\\kova_8\\Base\\ARQ-2147483649\\", ""}});
  s.Ano = "2147483647";
  Check(s, u'\\', {{"DS", "\\\\srv\\Varnholt\\kova_8\\Dados\\ARQ2147483648\\", ""}});
}

// With Servidor empty, B, D and BK all give the base plus the year, and only A offsets are known:
// B2A to B4A, but not B5A. Backup, temporary, export, import and RTM folders are returned and
// created under the base. Every other code, server codes included, yields the definitions folder
// next to the suite folder, with nothing to create.
TEST(FolderCodes, LocalModeEveryRowIgnoresTheServerKeys) {
  FolderSettings s = EveryKeySet();
  s.Servidor = "";
  s.Caminho_Base_Dados = "/srv/Varnholt/kova_8/Dados/";
  const std::string base = "/srv/Varnholt/kova_8/Dados/";
  const std::string kalden = "/srv/Varnholt/KOVA_8/KALDEN/";
  const struct {
    const char* code;
    std::string result;
    std::string created;
  } cases[] = {
      {"B", base + "ARQ2024/", ""},
      {"D", base + "ARQ2024/", ""},
      {"BK", base + "ARQ2024/", ""},
      {"BA", base + "ARQ2023/", ""},
      {"BA3", base + "ARQ2021/", ""},
      {"DA", base + "ARQ2023/", ""},
      {"DA3", base + "ARQ2021/", ""},
      {"B2A", base + "ARQ2022/", ""},
      {"B3A", base + "ARQ2021/", ""},
      {"B4A", base + "ARQ2020/", ""},
      {"b4a7", base + "ARQ2020/", ""},
      {"AP", base, ""},
      {"BKAD", base + "ARQ2024/BCK/", base + "ARQ2024/BCK/"},
      {"BKAB", base + "ARQ2024/BCK/", base + "ARQ2024/BCK/"},
      {"TPB", base + "ARQ2024/TEMP/", base + "ARQ2024/TEMP/"},
      {"TPD", base + "ARQ2024/TEMP/", base + "ARQ2024/TEMP/"},
      {"DE", base + "ARQ2024/EXPORTA/", base + "ARQ2024/EXPORTA/"},
      {"DI", base + "ARQ2024/IMPORTA/", base + "ARQ2024/IMPORTA/"},
      {"RTM", base + "RTM/", base + "RTM/"},
      {"EXE", "/srv/Varnholt/KOVA_8/", ""},
      // Codes of the server table that local mode does not know: the definitions folder.
      {"DF", kalden, ""},
      {"BF", kalden, ""},
      {"DS", kalden, ""},
      {"DS2", kalden, ""},
      {"BP", kalden, ""},
      {"BP2", kalden, ""},
      {"BS", kalden, ""},
      {"BS2", kalden, ""},
      {"B5A", kalden, ""},
      {"TD", kalden, ""},
      {"TB", kalden, ""},
      {"BKF", kalden, ""},
      {"BKA", kalden, ""},
      {"BKT", kalden, ""},
      {"X", kalden, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const FolderLocation got = ResolveFolderCode(QString::fromUtf8(c.code), s, u'/');
    EXPECT_EQ(got.result.toStdString(), c.result);
    EXPECT_EQ(got.create_folder.toStdString(), c.created);
  }
  // On a "\" workstation the separator follows the server's system.
  s.Caminho_Base_Dados = "C:\\Kova_8\\Dados\\";
  Check(s, u'\\',
        {{"DA2", "C:\\Kova_8\\Dados\\ARQ2022\\", ""},
         {"RTM", "C:\\Kova_8\\Dados\\RTM\\", "C:\\Kova_8\\Dados\\RTM\\"},
         {"TB", "C:\\KOVA_8\\KALDEN\\", ""}});
  // With SO_Servidor set to LINUX, "/" is used although the workstation passes "\". EXE keeps
  // "/dados/" as it is, since no suite folder is found in it.
  s.SO_Servidor = "LINUX";
  s.Caminho_Base_Dados = "/dados/";
  Check(s, u'\\',
        {{"DI", "/dados/ARQ2024/IMPORTA/", "/dados/ARQ2024/IMPORTA/"}, {"EXE", "/dados/", ""}});
}

// Codes ignore letter case here. A Caminho_Base_Fotos that does not end in a separator is taken as
// the file itself, trailing spaces included; once it ends in "/", the photo file name is appended.
// When the definitions server and base are set, TB uses them.
TEST(FolderCodes, LinuxServerKeepsItsSeparatorWhereTheTableSaysSo) {
  FolderSettings s = WindowsServer();
  s.SO_Servidor = "LINUX";
  s.Caminho_Base_Dados = "/dados/Varnholt/KOVA_8/";
  s.Caminho_Base_Fotos = "/fotos/base.fdb  ";
  Check(s, u'/',
        {{"TB", "srvdb:/dados/Varnholt/KOVA_8/KALDEN/", ""},
         {"tb", "srvdb:/dados/Varnholt/KOVA_8/KALDEN/", ""},
         {"B", "srvdb:/dados/Varnholt/KOVA_8/ARQ2024/", ""},
         {"BKT", "/dados/Varnholt/KOVA_8/ARQ2024/TEMP/", ""},
         // Joined with a backslash even on a Linux server.
         {"BKAB", "/dados/Varnholt/KOVA_8/ARQ2024\\BCK\\",
          "\\\\srv\\Varnholt\\kova_8\\Dados\\ARQ2024/BCK/"},
         {"BKF", "/fotos/base.fdb  ", ""},
         {"BF", "srvfotos:/fotos/base.fdb  ", ""},
         {"BA2", "srvdb:/dados/Varnholt/KOVA_8/ARQ2022/", ""},
         {"BP", "srvdb:/dados/Varnholt/KOVA_8/ARQ2025/", ""},
         {"BS", "srvdb:/dados/Varnholt/KOVA_8/ARQ2025/", ""},
         {"B3A", "srvdb:/dados/Varnholt/KOVA_8/ARQ2021/", ""},
         {"BK", "/dados/Varnholt/KOVA_8/ARQ2024/", ""},
         {"BKA", "/dados/Varnholt/KOVA_8/ARQ2023/", ""},
         {"TPB", "/dados/Varnholt/KOVA_8/ARQ2024\\TEMP\\",
          "\\\\srv\\Varnholt\\kova_8\\Dados\\ARQ2024/TEMP/"},
         // Rows of the share keep the workstation's separator.
         {"DE", "\\\\srv\\Varnholt\\kova_8\\Dados\\ARQ2024/EXPORTA/",
          "\\\\srv\\Varnholt\\kova_8\\Dados\\ARQ2024/EXPORTA/"}});
  s.Caminho_Base_Fotos = "/fotos/";
  Check(s, u'/',
        {{"BF", "srvfotos:/fotos/FOTOS/KOVAFOTOS.FDB", ""},
         {"BKF", "/fotos/FOTOS/KOVAFOTOS.FDB", ""}});
  s.Caminho_Base_Dados_KALDEN = "/kalden/";
  s.ServidorKALDEN = "srvk";
  Check(s, u'/', {{"TB", "srvk:/kalden/KALDEN/", ""}});
}

TEST(FolderCodes, LocalModeTable) {
  FolderSettings s;
  s.Ano = "2024";
  s.Caminho_Base_Dados = "/srv/Varnholt/kova_8/Dados/";
  Check(s, u'/',
        {{"B", "/srv/Varnholt/kova_8/Dados/ARQ2024/", ""},
         {"D", "/srv/Varnholt/kova_8/Dados/ARQ2024/", ""},
         {"DA2", "/srv/Varnholt/kova_8/Dados/ARQ2022/", ""},
         {"B3A", "/srv/Varnholt/kova_8/Dados/ARQ2021/", ""},
         {"AP", "/srv/Varnholt/kova_8/Dados/", ""},
         {"TPD", "/srv/Varnholt/kova_8/Dados/ARQ2024/TEMP/",
          "/srv/Varnholt/kova_8/Dados/ARQ2024/TEMP/"},
         {"EXE", "/srv/Varnholt/KOVA_8/", ""},
         // Codes local mode does not know give the definitions folder.
         {"TB", "/srv/Varnholt/KOVA_8/KALDEN/", ""},
         {"DS", "/srv/Varnholt/KOVA_8/KALDEN/", ""},
         {"B5A", "/srv/Varnholt/KOVA_8/KALDEN/", ""}});
}

// With every setting empty there is nothing to cut, so TB is just the folder name between
// separators and EXE a lone separator, for either workstation separator.
TEST(FolderCodes, NoSettingsAtAll) {
  const FolderSettings none;
  Check(none, u'\\', {{"TB", "\\KALDEN\\", ""}, {"EXE", "\\", ""}});
  Check(none, u'/', {{"TB", "/KALDEN/", ""}, {"EXE", "/", ""}});
}

// "DAX" has text where the offset number belongs. A non-numeric Ano fails only in rows that
// compute with the year.
TEST(FolderCodes, BadYearOrNumberRaisesConversionError) {
  FolderSettings s = WindowsServer();
  EXPECT_THROW(ResolveFolderCode("DAX", s, u'\\'), platform::rtl::EConvertError);
  s.Ano = "dois mil";
  EXPECT_THROW(ResolveFolderCode("BA", s, u'\\'), platform::rtl::EConvertError);
  // Rows that use the year as text do not convert it.
  EXPECT_EQ(ResolveFolderCode("D", s, u'\\').result,
            "\\\\srv\\Varnholt\\kova_8\\Dados\\ARQdois mil\\");
}

// The path is kept up to the end of the first match of the suite folder name, matched in any case
// and upper-cased in the result; the rest is dropped. A path holding no full match, or only part
// of the name, comes back unchanged.
TEST(FolderCodes, CutAtSuiteFolder) {
  EXPECT_EQ(environment::CutAtSuiteFolder("\\\\srv\\Varnholt\\kova_8\\Dados\\"),
            "\\\\srv\\Varnholt\\KOVA_8");
  EXPECT_EQ(environment::CutAtSuiteFolder("/a/b/"), "/a/b/");
  EXPECT_EQ(environment::CutAtSuiteFolder("kova_8kova_8"), "KOVA_8");
  EXPECT_EQ(environment::CutAtSuiteFolder("KOVA_"), "KOVA_");
}
