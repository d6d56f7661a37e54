// The checks of one catalogue row, as a workstation would use it: its stored file present,
// its names plain, an archive whole and holding the row's file, VERSAO equal to that file's
// version. Apart from the database, so each rule can be tried on files alone.
#pragma once

#include <QString>
#include <QStringList>

#include "updater/UpdatePlan.h"

namespace catalogo {

/// What is wrong with the row whose stored file was saved at `gravado` (empty when the row
/// has none); `trabalho` is a scratch folder of the caller's. Empty when nothing is.
QStringList ProblemasDaLinha(const updater::LinhaCatalogo& linha, const QString& gravado,
                             const QString& trabalho);

}  // namespace catalogo
