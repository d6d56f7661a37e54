// The Windows logon domains of the maker's own networks. Users of these domains are the
// maker's staff: they get installers that customers' workstations do not run, the city folder
// in their per-user settings, and the multi-access exemption when ending running modules.
#pragma once

#include <QString>

namespace environment {

inline const QString kDominioPrincipal = QStringLiteral("VARNHOLT");
inline const QString kDominioLocal = QStringLiteral("VARNHOLTLOCAL");
inline const QString kDominioControlador = QStringLiteral("VARNHOLTDC");

/// The user's logon domain (USERDOMAIN), trimmed and upper-cased.
QString UserDomain();

/// True when the user's domain is one of the three.
bool InMakerDomains();

}  // namespace environment
