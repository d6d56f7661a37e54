// The in-memory client dataset: records fetched through a dataset provider (or created
// empty from field definitions), field objects over the current record, ordering by field
// names with key lookup, clone cursors that share the records, and the virtual steps a
// derived class hooks into (field creation, before/after open, before post, new record,
// appending a fetched data packet).
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/dataset/DataSetProvider.h"
#include "platform/dataset/DataStore.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Params.h"
#include "platform/rtl/Component.h"

namespace platform::dataset {

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TClientDataSet;
using TDataSetNotifyEvent = std::function<void(TClientDataSet&)>;

/// A cursor over a DataStore. Owns its field objects; shares the store with its clones;
/// does not own its provider. Failures are EDatabaseError (state and name errors) and
/// EConvertError (values); a failure while opening leaves the dataset closed.
/// Not thread-safe: one thread uses a dataset and its clones.
class TClientDataSet : public platform::rtl::TComponent {
 public:
  explicit TClientDataSet(TComponent* owner = nullptr);
  ~TClientDataSet() override;

  TFieldDefs& FieldDefs() { return field_defs_; }
  const TFieldDefs& FieldDefs() const { return field_defs_; }
  TParams& Params() { return params_; }

  int FieldCount() const { return int(fields_.size()); }
  TField* Fields(int index) const { return fields_.at(size_t(index)).get(); }
  /// The field object of that name (letter case ignored), or nullptr.
  TField* FindField(const QString& name) const;
  /// As FindField; raises EDatabaseError "<dataset>: Field '<name>' not found".
  TField& FieldByName(const QString& name) const;
  /// Creates the field object of the named definition, owned by this dataset, with the
  /// default provider flags. Raises EDatabaseError when there is no such definition.
  TField& CreateField(const QString& field_def_name);

  TDataSetProvider* Provider() const { return provider_; }
  void SetProvider(TDataSetProvider* provider) { provider_ = provider; }
  const QString& CommandText() const { return command_text_; }
  void SetCommandText(const QString& text) { command_text_ = text; }

  bool Active() const { return state_ != TDataSetState::dsInactive; }
  TDataSetState State() const { return state_; }
  /// Fetches every row through the provider (the dataset's command text and parameters
  /// passed on) unless the dataset already holds records, and opens on the first record.
  void Open();
  /// Drops the records (clones keep theirs) and the field objects made by CreateFields.
  void Close();
  /// Opens with no records, the columns taken from FieldDefs.
  void CreateDataSet();
  /// Opens this dataset on the records of an open source. reset: start with no ordering
  /// on the first record (else take the source's ordering and record); keep_settings: take
  /// the source's provider, command text and event handlers too.
  void CloneCursor(TClientDataSet& source, bool reset, bool keep_settings = false);

  int RecordCount() const { return store_ ? store_->RecordCount() : 0; }
  bool IsEmpty() const { return RecordCount() == 0; }
  void First();
  void Next();
  bool Eof() const { return eof_; }

  /// Ordering by field names separated by ";" ("MODULO;PARAMETRO"); empty for the order in
  /// which records were added. Texts order exactly, letter case counting.
  const QString& IndexFieldNames() const { return index_field_names_; }
  void SetIndexFieldNames(const QString& names);
  /// Goes to the first record whose leading ordering fields equal the values, exactly.
  /// False, and the cursor stays, when there is none.
  bool FindKey(const QVariantList& values);

  /// Starts a new record (posting a pending one first); runs the new-record step.
  void Append();
  void Edit();
  /// Runs the before-post step, checks required fields, then stores the record.
  void Post();
  void Cancel();
  /// Runs the command text through the provider as a statement.
  void Execute();

  TDataSetNotifyEvent BeforeOpen;
  TDataSetNotifyEvent AfterOpen;
  TDataSetNotifyEvent BeforePost;
  TDataSetNotifyEvent OnNewRecord;

 protected:
  /// Creates one field object per definition when the dataset opens without fields.
  virtual void CreateFields();
  virtual void DoBeforeOpen();
  virtual void DoAfterOpen();
  virtual void DoBeforePost();
  virtual void DoOnNewRecord();
  /// Adds fetched rows to the records; raises EDatabaseError when the store rejects one.
  virtual void AddDataPacket(const TDataPacket& packet);
  /// Hands the rows to the store and returns its result code (0: all rows added).
  int AppendData(const TDataPacket& packet);

 private:
  friend class TField;
  QVariant FieldValue(const TField& field) const;
  void SetFieldValue(const TField& field, QVariant value);

  void CheckActive() const;
  void CheckBrowseMode();
  void FetchFromProvider();
  void BindFields();
  void CloseCursor();
  std::vector<int> IndexColumns() const;
  void EnsureOrder();
  int CompareRecords(const QVariantList& a, const QVariantList& b, size_t columns) const;
  void GoToPosition(int position);

  TFieldDefs field_defs_;
  TParams params_;
  std::vector<std::unique_ptr<TField>> fields_;
  bool default_fields_ = false;
  TDataSetProvider* provider_ = nullptr;
  QString command_text_;

  std::shared_ptr<DataStore> store_;
  TDataSetState state_ = TDataSetState::dsInactive;
  QVariantList buffer_;  // the record being edited or inserted

  QString index_field_names_;
  std::vector<int> index_columns_;
  std::vector<int> order_;  // record ids in cursor order
  uint64_t order_version_ = 0;
  bool order_valid_ = false;
  int position_ = -1;  // into order_
  int current_id_ = -1;
  bool eof_ = true;
};

}  // namespace platform::dataset
