// The suite's client dataset, under the library's own name: every in-memory dataset of the
// suite marks its key field for the provider, gives new records a partition and a
// temporary negative key, and in design mode lists the required fields left empty.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "platform/dataset/ClientDataSet.h"

namespace data {

/// Key field: the first definition whose name, upper-cased (ASCII letters only), begins
/// with "PK_" and is neither "PK_AD_REQ" nor "PK_ORIGEM". Partition field: the first named
/// "DB". The partition value is the data module's client registry's, or -1 without one.
/// New-record defaults and the design report never let a failure escape.
class TClientDataSet : public platform::dataset::TClientDataSet {
 public:
  using platform::dataset::TClientDataSet::TClientDataSet;

  /// Tests: the source of the temporary-key draw (a value in 1..4294967294); empty for the
  /// process's random generator.
  using KeyDraw = std::function<uint32_t()>;
  static void SetKeyDrawForTesting(KeyDraw draw);

 protected:
  void CreateFields() override;
  void DoAfterOpen() override;
  void DoBeforeOpen() override;
  void DoBeforePost() override;
  void DoOnNewRecord() override;
  /// Fetched rows the store cannot take are left out without failing the open.
  void AddDataPacket(const platform::dataset::TDataPacket& packet) override;

 private:
  QString LocalizaPK();
  QString LocalizaDB();
  void AjustaCampoChave(const QString& campo);
  void GeraChaveTemporaria();
  void RelatorioRequeridos();

  QString FPK;
  QString FDB;
};

}  // namespace data
