// The user name and password the updater attaches to the update database with. They are
// settings of the installation: the environment variables KOVA_TABEXE_USER and
// KOVA_TABEXE_PASSWORD when set and not blank, otherwise the suite's defaults. The password is
// never written anywhere by this program; whoever shows the connection's parameters masks both.
#pragma once

#include <QString>

namespace data {

/// KOVA_TABEXE_USER (trimmed) when not blank, else "DBUKOVA8". Read at every call.
QString TabExeUserName();

/// KOVA_TABEXE_PASSWORD (trimmed) when not blank, else the suite's default. Read at every call.
QString TabExePassword();

}  // namespace data
