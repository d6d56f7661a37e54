#include "platform/os/FileVersion.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "support/PeFile.h"
#include "support/TempDir.h"

using platform::os::ReadFileVersion;
using namespace test_support;

TEST(ReadFileVersion, ReadsTheFixedFileVersionOfAProgramFile) {
  TempDir tmp;
  tmp.write("MODULO8.EXE", MakePeWithVersion(8, 1, 0, 5));
  tmp.write("grande.exe", MakePeWithVersion(8, 10, 1, 65535, 8 << 20));
  ASSERT_TRUE(ReadFileVersion(tmp.file("modulo8.exe")).has_value());  // name case ignored
  EXPECT_EQ(ReadFileVersion(tmp.file("modulo8.exe"))->ToString(), "8.1.0.5");
  EXPECT_EQ(ReadFileVersion(tmp.file("grande.exe"))->ToString(), "8.10.1.65535");
}

// A program built for Windows by another toolchain than our fixtures' maker: the Debian
// package win32-loader (installed by scripts/install-deps.sh) ships one, 32-bit, with a
// version resource among others, in a resource tree of several levels.
TEST(ReadFileVersion, ReadsARealWindowsProgram) {
  const QString program = QStringLiteral("/usr/share/win32/win32-loader.exe");
  ASSERT_TRUE(QFileInfo::exists(program)) << "install win32-loader (scripts/install-deps.sh)";
  TempDir tmp;
  ASSERT_TRUE(QFile::copy(program, tmp.file("INSTALA.EXE")));
  const auto version = ReadFileVersion(tmp.file("instala.exe"));
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->ToString(), "2022.3.21.2258");
}

TEST(ReadFileVersion, AnythingWithoutAValidVersionResourceHasNone) {
  TempDir tmp;
  QByteArray good = MakePeWithVersion(1, 2, 3, 4);
  QByteArray bad_signature = good;
  bad_signature[0x200 + 0x58 + 0x28] = 0;  // the fixed information's signature
  QByteArray stray_offset = good;
  stray_offset[0x3C] = char(0xF0);  // PE header beyond the end of the file
  stray_offset[0x3D] = char(0xFF);
  QByteArray bad_rva = good;
  bad_rva[0x200 + 0x48 + 2] = char(0x7F);  // resource data far outside the section
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {{"sem_versao.exe", MakePeWithoutVersion()},
               {"texto.exe", "MZ nada mais"},
               {"vazio.dll", ""},
               {"truncado.exe", good.left(0x260)},
               {"assinatura.exe", bad_signature},
               {"cabecalho.exe", stray_offset},
               {"rva.exe", bad_rva}};
  for (const auto& c : cases) {
    tmp.write(c.name, c.bytes);
    EXPECT_FALSE(ReadFileVersion(tmp.file(c.name)).has_value()) << c.name;
  }
  EXPECT_FALSE(ReadFileVersion(tmp.file("nao_existe.exe")).has_value());
}
