/*
 * Writes a module list whose only entry the share lacks, and returns the settings line pointing at
 * `base`.
 */
#include "support/Installation.h"

#include <QDir>
#include <QFile>

namespace test_support {

QByteArray NothingToMirror(const QString& base) {
  QDir().mkpath(base + "/KALDEN");
  QFile list(base + "/KALDEN/MODULOS.DAT");
  if (list.open(QIODevice::WriteOnly | QIODevice::Truncate))
    list.write("Ausente8.exe         Modulo que o compartilhamento nao tem\r\n");
  return "Caminho_Base_Dados=" + base.toUtf8() + "/\n";
}

}  // namespace test_support
