/*
 * Prepares the provider's query with a client's command text and parameters, then either reads
 * every row into a TDataPacket or runs it as a statement.
 */
#include "platform/dataset/DataSetProvider.h"

#include "platform/db/DatabaseErrors.h"

namespace platform::dataset {

using platform::db::EDatabaseError;

ProviderQuery& TDataSetProvider::PrepareQuery(const QString& command_text, const TParams& params) {
  if (!dataset_) throw EDatabaseError(QStringLiteral("Provider '%1' has no dataset").arg(Name()));
  if (!command_text.isEmpty()) {
    if (!options_.testFlag(TProviderOption::poAllowCommandText))
      throw EDatabaseError(
          QStringLiteral("Provider '%1' does not allow a client's command text").arg(Name()));
    // Closed first so the replaced SQL takes effect when the query next opens.
    dataset_->Close();
    dataset_->SetCommandText(command_text);
  }
  // An empty parameter list leaves the query's own parameters untouched.
  if (params.Count() > 0) dataset_->AssignParams(params);
  return *dataset_;
}

TDataPacket TDataSetProvider::GetRecords(const QString& command_text, const TParams& params) {
  ProviderQuery& query = PrepareQuery(command_text, params);
  // A query that was already open is read from its current row onward and left open.
  const bool opened_here = !query.Active();
  if (opened_here) query.Open();
  TDataPacket packet;
  try {
    const int columns = query.FieldCount();
    for (int i = 0; i < columns; ++i) packet.field_defs.push_back(query.FieldDefinition(i));
    for (; !query.Eof(); query.Next()) {
      QVariantList row;
      row.reserve(columns);
      for (int i = 0; i < columns; ++i) row.append(query.FieldValue(i));
      packet.rows.push_back(std::move(row));
    }
  } catch (...) {
    if (opened_here) query.Close();
    throw;
  }
  if (opened_here) query.Close();
  return packet;
}

void TDataSetProvider::Execute(const QString& command_text, const TParams& params) {
  PrepareQuery(command_text, params).ExecSQL();
}

}  // namespace platform::dataset
