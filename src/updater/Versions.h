// The version rules of the catalogue: a program file's version as text, and the catalogue's
// way of comparing it with the VERSAO column (digits without separators).
#pragma once

#include <QString>

namespace updater {

/// The file's version as "major.minor.release.build", or "0" when it has none.
QString VersaoArquivo(const QString& path);

/// The text without its "-", "." and "/" characters.
QString RemoveSeparadores(const QString& text);

/// True when VERSAO reads as zero or less, which turns the comparison off; false for one that
/// is not a number.
bool VersaoDesligada(const QString& versao);

/// Whether a catalogue row whose stored copy and target both exist must be fetched again:
/// VERSAO zero (or not greater than zero) never asks for it; otherwise any difference between
/// VERSAO read as a number and the target's version without separators does. Any error in
/// the comparison (a VERSAO that is not a number) counts as a difference.
bool VersaoDiferente(const QString& versao, const QString& target_path);

}  // namespace updater
