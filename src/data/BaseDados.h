// The data module: the connection to the update database (TABEXE.FDB, found through the
// suite's folder code "TB"), its three queries, and the decision, made each time the
// connection opens, whether the update run may use the database's catalogue.
#pragma once

#include "data/InterceptFireDAC.h"
#include "platform/rtl/Component.h"

namespace data {

class TCadCli;

/// Created once at start-up into `dm`, named "dm"; owns its connection and queries (named
/// after their fields) for its whole life. Creating it does not connect: a caller sets
/// conTabEXE connected, or opens one of the queries. User-interface thread only.
class Tdm : public platform::rtl::TComponent {
 public:
  explicit Tdm(platform::rtl::TComponent* owner = nullptr);

  TFDConnection* conTabEXE;
  TFDQuery* sqlVScriptTabExe;  ///< runs the after-connect checks
  TFDQuery* sqlTabEXE;         ///< the update catalogue listing
  TFDQuery* sqlTabEXEblob;     ///< one catalogue row's stored file
  /// True once the connection opened and the database does not ask, through CONFIG's
  /// ATUALIZA_PELO_COMPARTILHAMENTO = 'S', for updates from the shared folder.
  bool conexaoTabEXE_OK = false;
  /// The suite's client registry; not owned, and never filled in the updater.
  TCadCli* CadCli = nullptr;

  /// Sets the short date format, clears the flag and rebuilds the nine connection parameters.
  void DataModuleCreate(platform::rtl::TComponent* Sender);
  /// Points the Database parameter at RetornaDiretorio("TB") + "TABEXE.FDB".
  void conTabEXEBeforeConnect(platform::rtl::TComponent* Sender);
  /// Decides conexaoTabEXE_OK from the CONFIG table; a failing statement propagates with the
  /// connection open and the flag already true.
  void conTabEXEAfterConnect(platform::rtl::TComponent* Sender);
};

/// The program's data module; set by the program's start-up.
extern Tdm* dm;

}  // namespace data
