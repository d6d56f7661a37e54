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

void Check(const FolderSettings& s, QChar sep, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const FolderLocation got = ResolveFolderCode(QString::fromUtf8(c.code), s, sep);
    EXPECT_EQ(got.result.toStdString(), c.result);
    EXPECT_EQ(got.create_folder.toStdString(), c.created);
  }
}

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
         {"BF", "srvfotos:/fotos/base.fdb  ", ""}});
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

TEST(FolderCodes, NoSettingsAtAll) {
  const FolderSettings none;
  Check(none, u'\\', {{"TB", "\\KALDEN\\", ""}, {"EXE", "\\", ""}});
  Check(none, u'/', {{"TB", "/KALDEN/", ""}, {"EXE", "/", ""}});
}

TEST(FolderCodes, BadYearOrNumberRaisesConversionError) {
  FolderSettings s = WindowsServer();
  EXPECT_THROW(ResolveFolderCode("DAX", s, u'\\'), platform::rtl::EConvertError);
  s.Ano = "dois mil";
  EXPECT_THROW(ResolveFolderCode("BA", s, u'\\'), platform::rtl::EConvertError);
  // Rows that use the year as text do not convert it.
  EXPECT_EQ(ResolveFolderCode("D", s, u'\\').result,
            "\\\\srv\\Varnholt\\kova_8\\Dados\\ARQdois mil\\");
}

TEST(FolderCodes, CutAtSuiteFolder) {
  EXPECT_EQ(environment::CutAtSuiteFolder("\\\\srv\\Varnholt\\kova_8\\Dados\\"),
            "\\\\srv\\Varnholt\\KOVA_8");
  EXPECT_EQ(environment::CutAtSuiteFolder("/a/b/"), "/a/b/");
  EXPECT_EQ(environment::CutAtSuiteFolder("kova_8kova_8"), "KOVA_8");
  EXPECT_EQ(environment::CutAtSuiteFolder("KOVA_"), "KOVA_");
}
