// The dataset provider: reads a query's rows into a data packet for a client dataset, and
// runs a client dataset's command text on that query.
#pragma once

#include <QFlags>
#include <QVariantList>
#include <vector>

#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Params.h"
#include "platform/dataset/ProviderQuery.h"
#include "platform/rtl/Component.h"

namespace platform::dataset {

/// What a client dataset may ask of its provider. Only poAllowCommandText changes what this
/// provider does (a client's command text is refused without it); the others concern writing
/// changes back through the provider, which this library's client datasets never do, and are
/// kept so that callers can state them.
enum class TProviderOption {
  poIncFieldProps = 0x1,
  poAutoRefresh = 0x2,
  poPropogateChanges = 0x4,
  poAllowCommandText = 0x8,
};
Q_DECLARE_FLAGS(TProviderOptions, TProviderOption)

/// The rows of a result: the columns' definitions and every row's values in column order.
struct TDataPacket {
  std::vector<TFieldDef> field_defs;
  std::vector<QVariantList> rows;
};

/// Serves one query, which it does not own. Not thread-safe.
class TDataSetProvider : public platform::rtl::TComponent {
 public:
  explicit TDataSetProvider(TComponent* owner = nullptr) : TComponent(owner) {}

  ProviderQuery* DataSet() const { return dataset_; }
  void SetDataSet(ProviderQuery* dataset) { dataset_ = dataset; }
  TProviderOptions Options() const { return options_; }
  void SetOptions(TProviderOptions options) { options_ = options; }

  /// Every row of the query. A non-empty command text replaces the query's SQL first; the
  /// parameters are passed on. A query the provider opened is closed again, also on failure.
  /// Raises EDatabaseError without a query or for command text it is not allowed to run.
  TDataPacket GetRecords(const QString& command_text, const TParams& params);

  /// Runs the command text (or the query's own SQL when empty) as a statement.
  void Execute(const QString& command_text, const TParams& params);

 private:
  ProviderQuery& PrepareQuery(const QString& command_text, const TParams& params);

  ProviderQuery* dataset_ = nullptr;
  TProviderOptions options_;
};

}  // namespace platform::dataset

Q_DECLARE_OPERATORS_FOR_FLAGS(platform::dataset::TProviderOptions)
