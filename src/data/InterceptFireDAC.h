// The suite's connection and query classes, under the data-access library's own names: every
// connection takes the suite's fetch and transaction options, and every query leaves its key
// and partition columns free to be empty (the key-field rules of AnalysisSwitches.h).
#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

namespace data {

/// A connection whose constructor fixes the suite's options: cursors that close themselves
/// after their last row, read committed isolation, and a transaction still open at
/// disconnect committed. Statements always end their own transactions as soon as they are
/// done (the layer has no other way).
class TFDConnection : public platform::db::TFDConnection {
 public:
  explicit TFDConnection(platform::rtl::TComponent* owner = nullptr);
};

/// A query that, when the key-field rules apply, does not require values for columns named
/// "PK_..." or "DB", and does not treat "PK_..." fields as key fields when asked for their
/// attributes.
class TFDQuery : public platform::db::TFDQuery {
 public:
  explicit TFDQuery(platform::rtl::TComponent* owner = nullptr) : platform::db::TFDQuery(owner) {}

  /// The library's attributes, then: a "PK_..." field loses the in-key provider flag, and a
  /// "PK_..." column that feeds a field of those life cycles is no longer unique.
  void SetFieldAttributes(platform::db::TFieldLifeCycles life_cycles,
                          platform::db::TFields& fields) override;

 protected:
  /// The library's field definitions, then the not-required rule.
  void InternalInitFieldDefs() override;
};

/// The not-required rule on its own: when `rules_apply`, every definition named "PK_..." or
/// "DB" (letter case ignored) is neither required nor carries the required attribute.
void ApplyNotRequiredRule(platform::db::TFieldDefs& defs, bool rules_apply);

}  // namespace data
