/*
 * Tests TIniFile's reading of profile files. Sections and keys are matched ignoring case, values
 * are trimmed, the first matching key wins, and one pair of quotes is dropped. A missing, empty,
 * binary or cut-short file gives the caller's default. Text is decoded both as a single-byte code
 * page and as UTF-8 after a byte order mark.
 */
#include "platform/os/IniFile.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

using platform::os::TIniFile;
using test_support::TempDir;

TEST(TIniFile, ReadsLikeAWindowsProfileFile) {
  TempDir tmp;
  // The sample uses CRLF line ends and spaces inside the section brackets, and it repeats both the
  // key Ano and the section kova, so the order of the matches counts.
  tmp.write("kova.ini",
            "; comment\r\n"
            "solto=sem secao\r\n"
            "[ Kova ]\r\n"
            "  Ano  =  2024  \r\n"
            "Servidor=\r\n"
            "CAMINHO=\"C:\\Dados\\\"\r\n"
            "Ano=2025\r\n"
            "semigual\r\n"
            "[COFIG]\r\n"
            "CAMEXE=\\\\srv\\exe\\\r\n"
            "[kova]\r\n"
            "Extra=ignorada\r\n");
  // The file was written as kova.ini, so this name is found ignoring case.
  const TIniFile ini(tmp.file("KOVA.INI"));  // found ignoring case
  const struct {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"KOVA", "ano", "2024"},             // case-free names, trimmed value, first key wins
      {"kova", "Servidor", ""},            // present but empty: not the default
      {"KOVA", "Caminho", "C:\\Dados\\"},  // one pair of quotes dropped
      {"KOVA", "Falta", "padrao"},         // missing key
      {"COFIG", "camexe", "\\\\srv\\exe\\"},
      {"Nada", "Ano", "padrao"},    // missing section
      {"KOVA", "solto", "padrao"},  // keys before any section belong to none
      {"KOVA", "semigual", "padrao"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "padrao").toStdString(), c.expected)
        << c.section << "/" << c.key;
}

// Each file lacks a usable TERMINAL_SERVICES key: one is absent, one empty, one binary, and one
// ends in the middle of the key's name, which must not count as a match.
TEST(TIniFile, MissingEmptyOrBinaryFilesGiveDefaults) {
  TempDir tmp;
  tmp.write("vazio.ini", "");
  tmp.write("binario.ini", QByteArray("\x00\xff\xfe[KOVA\x00\x01]\xc3=\x80\n\x00", 16));
  tmp.write("metade.ini", "[KOVA]\nTERMINAL_SERV");
  for (const char* name : {"nao_existe.ini", "vazio.ini", "binario.ini", "metade.ini"}) {
    const TIniFile ini(tmp.file(name));
    EXPECT_EQ(ini.ReadString("KOVA", "TERMINAL_SERVICES", "N"), "N") << name;
  }
}

// The same text written as single bytes and as UTF-8 after a byte order mark must decode to the
// same string.
TEST(TIniFile, DecodesWindows1252AndByteOrderMarks) {
  TempDir tmp;
  tmp.write("ansi.ini", "[KOVA]\nCidade=S\xe3o Jo\xe3o \x80\n");
  tmp.write("utf8.ini", "\xef\xbb\xbf[KOVA]\nCidade=S\xc3\xa3o Jo\xc3\xa3o \xe2\x82\xac\n");
  for (const char* name : {"ansi.ini", "utf8.ini"})
    EXPECT_EQ(TIniFile(tmp.file(name)).ReadString("KOVA", "Cidade", ""),
              QString::fromUtf8("São João €"))
        << name;
}
