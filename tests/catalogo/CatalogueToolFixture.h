// The publishing tool run as its users run it, a real program on a real update database,
// beside the real updater on a scratch installation that reads that database.
#pragma once

#include "EndToEndFixture.h"

namespace test_support {

class CatalogueToolTest : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    tmp_.write("Sist/KOVA_8/KOVA.INI",
               ("[KOVA]\nCaminho_Base_Dados=" + tmp_.file("dados/") + "\n").toUtf8());
    env_.insert("ATUALIZADOR_LOG", record_);
  }

  ProgramResult Tool(const QStringList& arguments) {
    return RunProgram(KOVA_CATALOGO_PROGRAM, arguments, tmp_.path(), env_, 120000);
  }
  // Runs the tool and expects it to succeed.
  QByteArray ToolOk(const QStringList& arguments) {
    const ProgramResult r = Tool(arguments);
    EXPECT_EQ(r.exit_code, 0) << arguments.join(' ').toStdString() << "\n" << r.err.constData();
    return r.out;
  }
  // A file in the scratch folder's work area; its path.
  QString Work(const QString& name, const QByteArray& bytes) {
    return tmp_.write("trabalho/" + name, bytes);
  }
  // name -> action of the file lines the last runs recorded, in order.
  QStringList RecordedFiles() {
    QStringList files;
    for (const QJsonObject& line : EventsOf(RecordLines(record_), "file"))
      files << line["action"].toString() + " " + line["name"].toString();
    return files;
  }

  QString record_ = tmp_.file("registro.log");
};

}  // namespace test_support
