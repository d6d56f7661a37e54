/*
 * Implements a cursor over a shared DataStore. Open fills the store from the provider unless one
 * is already held (as after CreateDataSet or CloneCursor), copies its columns into field_defs_,
 * binds field objects to column positions and moves to the first record. Navigation and key lookup
 * walk order_, a list of record ids sorted by the index columns and rebuilt lazily when the
 * store's version changes. Edits live in buffer_ and reach the store only on Post, which any move
 * triggers first.
 */
#include "platform/dataset/ClientDataSet.h"

#include <algorithm>
#include <numeric>

#include "platform/db/DatabaseErrors.h"

namespace platform::dataset {

using platform::db::EDatabaseError;

namespace {

// Copies the definitions into the plain list a DataStore is built from.
std::vector<TFieldDef> DefsOf(const TFieldDefs& defs) {
  std::vector<TFieldDef> list;
  for (int i = 0; i < defs.Count(); ++i) list.push_back(defs[i]);
  return list;
}

bool Editing(TDataSetState state) {
  return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

}  // namespace

TClientDataSet::TClientDataSet(TComponent* owner) : TComponent(owner) {}

TClientDataSet::~TClientDataSet() = default;

// Puts the dataset's name in front when it has one, e.g. "Orders: Field 'X' not found"; with no
// name the message stands alone.
[[noreturn]] static void Fail(const TClientDataSet& dataset, const QString& message) {
  throw EDatabaseError(dataset.Name().isEmpty() ? message
                                                : dataset.Name() + QStringLiteral(": ") + message);
}

// Linear search; the first field object whose name matches wins.
TField* TClientDataSet::FindField(const QString& name) const {
  for (const auto& f : fields_)
    if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) return f.get();
  return nullptr;
}

TField& TClientDataSet::FieldByName(const QString& name) const {
  if (TField* f = FindField(name)) return *f;
  Fail(*this, QStringLiteral("Field '%1' not found").arg(name));
}

// On a closed dataset the new field stays unbound (field number 0) until BindFields runs at Open;
// on an open one it is bound at once to its definition's 1-based position.
TField& TClientDataSet::CreateField(const QString& field_def_name) {
  const int index = field_defs_.IndexOf(field_def_name);
  if (index < 0) Fail(*this, QStringLiteral("Field '%1' not found").arg(field_def_name));
  fields_.push_back(std::make_unique<TField>(this, field_defs_[index]));
  if (Active()) fields_.back()->field_no_ = index + 1;
  return *fields_.back();
}

void TClientDataSet::CreateFields() {
  for (int i = 0; i < field_defs_.Count(); ++i)
    fields_.push_back(std::make_unique<TField>(this, field_defs_[i]));
}

void TClientDataSet::DoBeforeOpen() {
  if (BeforeOpen) BeforeOpen(*this);
}

void TClientDataSet::DoAfterOpen() {
  if (AfterOpen) AfterOpen(*this);
}

void TClientDataSet::DoBeforePost() {
  if (BeforePost) BeforePost(*this);
}

void TClientDataSet::DoOnNewRecord() {
  if (OnNewRecord) OnNewRecord(*this);
}

int TClientDataSet::AppendData(const TDataPacket& packet) {
  return store_->AppendData(packet.rows);
}

// The store's nonzero code is shown in hexadecimal.
void TClientDataSet::AddDataPacket(const TDataPacket& packet) {
  const int code = AppendData(packet);
  if (code != 0)
    Fail(
        *this,
        QStringLiteral("The data packet was not added to the records (error %1)").arg(code, 0, 16));
}

// BeforeOpen runs before anything is fetched, and AfterOpen only after a successful open; any
// failure in between, including unknown field or index names, closes the cursor again and
// rethrows.
void TClientDataSet::Open() {
  if (Active()) return;
  DoBeforeOpen();
  try {
    if (!store_) FetchFromProvider();
    field_defs_.Clear();
    // The store's definitions replace whatever field_defs_ held, so field objects and index names
    // are checked against the columns actually present.
    for (const TFieldDef& def : store_->FieldDefs()) field_defs_.Add(def);
    index_columns_ = IndexColumns();
    if (fields_.empty()) {
      // Marked so that Close drops these generated fields but keeps fields the caller created.
      default_fields_ = true;
      CreateFields();
    }
    BindFields();
    // The state must be browse before First, whose CheckBrowseMode fails on an inactive dataset;
    // clearing order_valid_ and current_id_ forces a fresh order and a start at position 0.
    state_ = TDataSetState::dsBrowse;
    order_valid_ = false;
    current_id_ = -1;
    First();
  } catch (...) {
    CloseCursor();
    throw;
  }
  DoAfterOpen();
}

void TClientDataSet::FetchFromProvider() {
  if (!provider_) Fail(*this, QStringLiteral("Missing data provider or data packet"));
  TDataPacket packet = provider_->GetRecords(command_text_, params_);
  // If AddDataPacket raises, store_ is already set; Open's handler resets it through CloseCursor.
  store_ = std::make_shared<DataStore>(packet.field_defs);
  AddDataPacket(packet);
}

void TClientDataSet::BindFields() {
  for (const auto& f : fields_) {
    const int index = field_defs_.IndexOf(f->FieldName());
    if (index < 0) Fail(*this, QStringLiteral("Field '%1' not found").arg(f->FieldName()));
    f->field_no_ = index + 1;
  }
}

void TClientDataSet::Close() {
  if (Active() || store_) CloseCursor();
}

void TClientDataSet::CloseCursor() {
  state_ = TDataSetState::dsInactive;
  buffer_.clear();
  // Drops only this cursor's share; clones holding the same store keep their records.
  store_.reset();
  order_.clear();
  order_valid_ = false;
  position_ = -1;
  current_id_ = -1;
  eof_ = true;
  if (default_fields_) {
    fields_.clear();
    default_fields_ = false;
  } else {
    // Caller-made fields survive but read null until the next Open binds them again.
    for (const auto& f : fields_) f->field_no_ = 0;
  }
}

void TClientDataSet::CreateDataSet() {
  if (Active()) Fail(*this, QStringLiteral("Cannot perform this operation on an open dataset"));
  if (field_defs_.Count() == 0) Fail(*this, QStringLiteral("Missing field definitions"));
  store_ = std::make_shared<DataStore>(DefsOf(field_defs_));
  Open();
}

void TClientDataSet::CloneCursor(TClientDataSet& source, bool reset, bool keep_settings) {
  if (&source == this || !source.Active())
    Fail(*this, QStringLiteral("Cannot clone a closed dataset"));
  // Releases any store this dataset held before taking the source's.
  Close();
  store_ = source.store_;
  index_field_names_ = reset ? QString() : source.index_field_names_;
  if (keep_settings) {
    provider_ = source.provider_;
    command_text_ = source.command_text_;
    // Copied before Open, so the source's handlers also run for the clone's own open.
    BeforeOpen = source.BeforeOpen;
    AfterOpen = source.AfterOpen;
    BeforePost = source.BeforePost;
    OnNewRecord = source.OnNewRecord;
  }
  Open();
  // Record ids are the same in both cursors, so the source's current id is looked up in this
  // cursor's order; when it is absent the clone stays on its first record.
  if (!reset && source.current_id_ >= 0) {
    EnsureOrder();
    const auto at = std::find(order_.begin(), order_.end(), source.current_id_);
    if (at != order_.end()) GoToPosition(int(at - order_.begin()));
  }
}

void TClientDataSet::CheckActive() const {
  if (!Active()) Fail(*this, QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TClientDataSet::CheckBrowseMode() {
  CheckActive();
  // Moving or searching commits a pending edit; if Post raises, the move does not happen.
  if (Editing(state_)) Post();
}

std::vector<int> TClientDataSet::IndexColumns() const {
  std::vector<int> columns;
  // Parts are trimmed and empty parts skipped, so "MODULO; ;PARAMETRO" gives two columns; an
  // unknown name raises.
  for (const QString& part : index_field_names_.split(u';')) {
    const QString name = part.trimmed();
    if (name.isEmpty()) continue;
    const int index = field_defs_.IndexOf(name);
    if (index < 0) Fail(*this, QStringLiteral("Field '%1' not found").arg(name));
    columns.push_back(index);
  }
  return columns;
}

void TClientDataSet::SetIndexFieldNames(const QString& names) {
  index_field_names_ = names;
  // On a closed dataset the names are only stored and checked at the next Open.
  if (!Active()) return;
  index_columns_ = IndexColumns();
  order_valid_ = false;
  // EnsureOrder re-finds the current record id, so the cursor stays on the same record in the new
  // order.
  EnsureOrder();
}

// Compares only the first columns index columns, in order, returning the first nonzero result;
// value() gives null for a column past the end of a list.
int TClientDataSet::CompareRecords(const QVariantList& a, const QVariantList& b,
                                   size_t columns) const {
  for (size_t i = 0; i < columns; ++i) {
    const int column = index_columns_[i];
    if (const int c = CompareValues(a.value(column), b.value(column))) return c;
  }
  return 0;
}

void TClientDataSet::EnsureOrder() {
  // Rebuilt when invalidated or when any cursor sharing the store has changed it since the last
  // build.
  if (!store_ || (order_valid_ && order_version_ == store_->Version())) return;
  order_.resize(size_t(store_->RecordCount()));
  std::iota(order_.begin(), order_.end(), 0);
  if (!index_columns_.empty()) {
    // The stable sort keeps insertion order among equal keys: ids 0,1,2 with keys B,A,B give order
    // 1,0,2.
    std::stable_sort(order_.begin(), order_.end(), [this](int x, int y) {
      return CompareRecords(store_->Record(x), store_->Record(y), index_columns_.size()) < 0;
    });
  }
  order_valid_ = true;
  order_version_ = store_->Version();
  const auto at = std::find(order_.begin(), order_.end(), current_id_);
  // position_ follows the current record to its new place, or -1 when there is none; eof_ is left
  // as it was.
  position_ = at == order_.end() ? -1 : int(at - order_.begin());
}

void TClientDataSet::GoToPosition(int position) {
  position_ = position;
  current_id_ = position < 0 ? -1 : order_[size_t(position)];
  eof_ = position < 0;
}

void TClientDataSet::First() {
  CheckBrowseMode();
  EnsureOrder();
  GoToPosition(order_.empty() ? -1 : 0);
}

void TClientDataSet::Next() {
  CheckBrowseMode();
  EnsureOrder();
  // At the last record only eof_ is set; the cursor stays on that record, which can still be read
  // or edited.
  if (position_ >= 0 && size_t(position_) + 1 < order_.size())
    GoToPosition(position_ + 1);
  else
    eof_ = true;
}

bool TClientDataSet::FindKey(const QVariantList& values) {
  CheckBrowseMode();
  if (index_columns_.empty()) Fail(*this, QStringLiteral("No index currently active"));
  // Fewer values than index columns match only the leading ones.
  if (values.isEmpty() || size_t(values.size()) > index_columns_.size())
    Fail(*this, QStringLiteral("Wrong number of key values"));
  // The key is a full-width record holding only the index columns, each converted to its column's
  // type, so text "42" matches an integer 42; a value that does not convert raises EConvertError.
  QVariantList key(field_defs_.Count());
  for (qsizetype i = 0; i < values.size(); ++i) {
    const int column = index_columns_[size_t(i)];
    key[column] = ConvertValue(field_defs_[column].DataType(), values[i]);
  }
  EnsureOrder();
  const size_t columns = size_t(values.size());
  // order_ is sorted by the same comparison, so lower_bound finds the first record not less than
  // the key; the 0 is a placeholder since the key is captured. With ordering "MODULO;PARAMETRO"
  // and one value, this lands on the first record with that MODULO.
  const auto at = std::lower_bound(order_.begin(), order_.end(), 0, [&](int id, int) {
    return CompareRecords(store_->Record(id), key, columns) < 0;
  });
  if (at == order_.end() || CompareRecords(store_->Record(*at), key, columns) != 0) return false;
  GoToPosition(int(at - order_.begin()));
  return true;
}

void TClientDataSet::Append() {
  CheckBrowseMode();
  // The new record starts as one null per column and stays invisible to other cursors until Post.
  buffer_ = QVariantList(field_defs_.Count());
  state_ = TDataSetState::dsInsert;
  try {
    DoOnNewRecord();
  } catch (...) {
    // A failing new-record handler leaves the dataset browsing with the new record discarded.
    Cancel();
    throw;
  }
}

void TClientDataSet::Edit() {
  CheckActive();
  // Calling Edit while already editing or inserting keeps the pending buffer.
  if (Editing(state_)) return;
  if (current_id_ < 0) Fail(*this, QStringLiteral("Cannot edit: the dataset has no records"));
  buffer_ = store_->Record(current_id_);
  state_ = TDataSetState::dsEdit;
}

void TClientDataSet::Post() {
  if (!Editing(state_)) Fail(*this, QStringLiteral("Dataset not in edit or insert mode"));
  // Runs first so the handler can fill required fields; if it or the check raises, the dataset
  // stays in edit or insert with the buffer intact.
  DoBeforePost();
  for (const auto& f : fields_) {
    // The field's own message, without the dataset's name in front: the exception handler
    // reads the field name from a fixed place in this text.
    if (f->Required() && f->field_no_ > 0 && IsNullValue(buffer_.value(f->field_no_ - 1)))
      throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->FieldName()));
  }
  // Both branches change the store's version, so EnsureOrder re-sorts and moves position_ to where
  // the posted record now sorts; an inserted record becomes current.
  if (state_ == TDataSetState::dsInsert)
    current_id_ = store_->AppendRecord(std::move(buffer_));
  else
    store_->ReplaceRecord(current_id_, std::move(buffer_));
  buffer_.clear();
  state_ = TDataSetState::dsBrowse;
  EnsureOrder();
  eof_ = false;
}

void TClientDataSet::Cancel() {
  if (!Editing(state_)) return;
  buffer_.clear();
  state_ = TDataSetState::dsBrowse;
}

void TClientDataSet::Execute() {
  if (!provider_) Fail(*this, QStringLiteral("Missing data provider"));
  provider_->Execute(command_text_, params_);
}

QVariant TClientDataSet::FieldValue(const TField& field) const {
  // field_no_ is 1-based, so an unbound field (0) reads null.
  const int index = field.field_no_ - 1;
  if (index < 0) return QVariant();
  // While editing, reads come from the buffer, so unposted changes are visible.
  if (Editing(state_)) return buffer_.value(index);
  if (store_ && current_id_ >= 0) return store_->Record(current_id_).value(index);
  return QVariant();
}

void TClientDataSet::SetFieldValue(const TField& field, QVariant value) {
  // Values arrive already converted by TField::SetValue.
  if (!Editing(state_) || field.field_no_ <= 0)
    Fail(*this, QStringLiteral("Dataset not in edit or insert mode"));
  buffer_[field.field_no_ - 1] = std::move(value);
}

}  // namespace platform::dataset
