// Portuguese messages for failures of the database engine, looked up by the engine's status
// code. A code that is not in the table is shown as nothing at all.
#pragma once

#include <QString>
#include <optional>

#include "platform/db/DatabaseErrors.h"

namespace errors {

/// The text shown for an engine failure with status code `code` and message `M`, or nothing
/// when the code is not one of the known ones.
std::optional<QString> MensagemErroIB(int code, const QString& M);

/// Shows the engine failure's message in an information box titled "Atenção", or nothing for
/// an unknown code. Raises nothing.
void Trata_ErroIB(const platform::db::EIBError& E);

/// Who users are told to contact when the engine reports a corrupted database. Read afresh at
/// each use from ATUALIZADOR_SUPORTE_NOME and ATUALIZADOR_SUPORTE_EMAIL; unset or blank means
/// the default of this program.
QString SupportContactName();
QString SupportContactEmail();

inline constexpr char16_t kDefaultSupportContactName[] = u"o Suporte Técnico KOVA";
inline constexpr char16_t kDefaultSupportContactEmail[] = u"suporte@kova.example";

}  // namespace errors
