/*
 * Applies the suite's settings to the library's connection and query. The connection's constructor
 * sets the fetch and transaction options. After each of the library's own steps, the query relaxes
 * the rules on surrogate key and partition columns when KeyFieldRulesApply says so. The switches
 * come from ProcessAnalysisSwitches on every call, so both steps see the same fixed settings.
 */
#include "data/InterceptFireDAC.h"

#include "data/AnalysisSwitches.h"

namespace data {

using platform::db::TFieldAttribute;
using platform::db::TProviderFlag;

TFDConnection::TFDConnection(platform::rtl::TComponent* owner)
    : platform::db::TFDConnection(owner) {
  FetchOptions().AutoClose = true;
  TxOptions().Isolation = platform::db::TFDTxIsolation::xiReadCommitted;
  TxOptions().DisconnectAction = platform::db::TFDTxAction::xdCommit;
}

void ApplyNotRequiredRule(platform::db::TFieldDefs& defs, bool rules_apply) {
  if (!rules_apply) return;
  for (int i = 0; i < defs.Count(); ++i) {
    platform::db::TFieldDef& def = defs[i];
    // Names are tested with the locale upper-casing of AnalysisSwitches, so "pk_id" and "Db" both
    // qualify.
    if (!IsSurrogateKeyName(def.Name) && !IsPartitionName(def.Name)) continue;
    def.Required = false;
    def.Attributes.Exclude(TFieldAttribute::faRequired);
  }
}

void TFDQuery::InternalInitFieldDefs() {
  platform::db::TFDQuery::InternalInitFieldDefs();
  ApplyNotRequiredRule(FieldDefs(), KeyFieldRulesApply(ProcessAnalysisSwitches()));
}

void TFDQuery::SetFieldAttributes(platform::db::TFieldLifeCycles life_cycles,
                                  platform::db::TFields& fields) {
  platform::db::TFDQuery::SetFieldAttributes(life_cycles, fields);
  if (!KeyFieldRulesApply(ProcessAnalysisSwitches())) return;
  for (int i = 0; i < fields.Count(); ++i) {
    platform::db::TField* f = fields[i];
    if (IsSurrogateKeyName(f->FieldName())) {
      platform::db::TProviderFlags flags = f->ProviderFlags();
      flags.Exclude(TProviderFlag::pfInKey);
      f->SetProviderFlags(flags);
    }
    // Only fields of the given life cycles with a positive field number are mapped back to a
    // column.
    const bool has_column = life_cycles.Contains(f->LifeCycle()) && f->FieldNo() >= 1;
    platform::db::TFDDatSColumn* column = has_column ? GetFieldColumn(f) : nullptr;
    if (column && IsSurrogateKeyName(column->Name)) column->Unique = false;
  }
}

}  // namespace data
