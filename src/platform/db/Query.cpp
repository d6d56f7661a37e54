/*
 * Runs SQL text through ParseSqlParams, maps each marker to a parameter, and hands the engine text
 * to a Command, either as a cursor (Open) or for its effect (ExecSQL). Opening builds field
 * definitions and fields from the command's columns and tracks eof and rows fetched. Closing hands
 * the command to Finish. Key attributes of source tables are read lazily, once per open.
 */
#include "platform/db/Query.h"

#include <exception>

#include "platform/db/Command.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseErrors.h"

namespace platform::db {
namespace {

// A negative scale marks a scaled integer, so every integer width with scale below 0 maps to
// ftBCD. Blob sub-type 1 gives ftMemo, any other gives ftBlob.
TFieldType FieldTypeOf(const ColumnInfo& c) {
  switch (c.type) {
    case SQL_TEXT:
      return TFieldType::ftFixedChar;
    case SQL_VARYING:
      return TFieldType::ftString;
    case SQL_SHORT:
      return c.scale < 0 ? TFieldType::ftBCD : TFieldType::ftSmallint;
    case SQL_LONG:
      return c.scale < 0 ? TFieldType::ftBCD : TFieldType::ftInteger;
    case SQL_INT64:
      return c.scale < 0 ? TFieldType::ftBCD : TFieldType::ftLargeint;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return TFieldType::ftFloat;
    case SQL_TIMESTAMP:
      return TFieldType::ftTimeStamp;
    case SQL_TYPE_DATE:
      return TFieldType::ftDate;
    case SQL_TYPE_TIME:
      return TFieldType::ftTime;
    case SQL_BOOLEAN:
      return TFieldType::ftBoolean;
    case SQL_BLOB:
      return c.sub_type == 1 ? TFieldType::ftMemo : TFieldType::ftBlob;
    default:
      return TFieldType::ftUnknown;
  }
}

int CharactersOf(const ColumnInfo& c) {
  if (c.type != SQL_TEXT && c.type != SQL_VARYING) return 0;
  // The length is in bytes. Charset ids 4 and 3 divide by 4 and 3, any other by 1. Example: length
  // 40 with charset 4 gives 10 characters.
  const unsigned bytes_per_char = c.charset == 4 ? 4 : c.charset == 3 ? 3 : 1;
  return int(c.length / bytes_per_char);
}

}  // namespace

TFDQuery::TFDQuery(platform::rtl::TComponent* owner) : TComponent(owner) {}

TFDQuery::~TFDQuery() {
  // Close can throw from Finish; a destructor must not let it escape.
  try {
    Close();
  } catch (const std::exception&) {
    // The transaction is rolled back when its command goes; nothing to report here.
  }
  if (connection_) connection_->Detached(this);
}

void TFDQuery::SetConnection(TFDConnection* connection) {
  if (connection == connection_) return;
  // The open cursor is closed while the old connection is still set, before detaching from it.
  Close();
  if (connection_) connection_->Detached(this);
  connection_ = connection;
  if (connection_) connection_->Attached(this);
}

void TFDQuery::SetSQL(const QString& sql) {
  Close();
  sql_ = sql;
  const ParsedSql parsed = ParseSqlParams(sql);
  engine_sql_ = parsed.text;
  // Rebuilding drops every parameter and its value.
  params_.params_.clear();
  markers_.clear();
  // Example: ":X OR :x AND ?" gives the names X, x and "", so the parameters are [X, ""] and
  // markers_ is [0, 0, 1]. A repeated name shares one parameter, and each "?" gets a new one.
  for (const QString& name : parsed.names) {
    TFDParam* existing = name.isEmpty() ? nullptr : params_.FindParam(name);
    if (existing) {
      markers_.push_back(int(existing - params_.params_.data()));
    } else {
      markers_.push_back(params_.Count());
      params_.params_.emplace_back(name);
    }
  }
}

std::vector<QVariant> TFDQuery::InputValues() const {
  std::vector<QVariant> values;
  // One value per marker in marker order, so a parameter used twice is sent twice.
  for (int index : markers_) values.push_back(params_[index].Value());
  return values;
}

void TFDQuery::SetActive(bool value) {
  if (value)
    Open();
  else
    Close();
}

void TFDQuery::Open() {
  if (Active()) return;
  if (!connection_) throw EFDException(Name() + QStringLiteral(": Connection is not defined"));
  connection_->Open();
  // The command is built locally: if it has no cursor, it goes when the throw leaves this scope
  // and the query stays closed.
  auto command = std::make_unique<Command>(*connection_, engine_sql_);
  if (!command->HasCursor())
    throw EFDException(Name() +
                       QStringLiteral(": The command does not return a result set; use ExecSQL"));
  command_ = std::move(command);
  try {
    columns_.clear();
    keys_loaded_ = false;
    for (const ColumnInfo& c : command_->Columns())
      columns_.push_back({c.name, c.field, c.relation, c.nullable, false, false});
    InternalInitFieldDefs();
    fields_.Clear();
    for (int i = 0; i < field_defs_.Count(); ++i) {
      const TFieldDef& def = field_defs_[i];
      fields_.Add(
          std::make_unique<TField>(this, def, def.FieldNo - 1, TFieldLifeCycle::lcAutomatic));
    }
    // Command::Open reports whether a first row exists. record_count_ 1 then means that first row
    // is current.
    eof_ = !command_->Open(InputValues(), connection_->FetchOptions().AutoClose);
    record_count_ = eof_ ? 0 : 1;
  } catch (...) {
    // Active() was already true, so failure must drop the fields and the command to leave the
    // query closed.
    fields_.Clear();
    command_.reset();
    throw;
  }
}

void TFDQuery::InternalInitFieldDefs() {
  field_defs_.Clear();
  const std::vector<ColumnInfo>& columns = command_->Columns();
  for (size_t i = 0; i < columns.size(); ++i) {
    const ColumnInfo& c = columns[i];
    TFieldDef def;
    def.Name = c.name;
    def.DataType = FieldTypeOf(c);
    def.Size = CharactersOf(c);
    // FieldNo is 1-based; the TField above receives FieldNo - 1 as its column index.
    def.FieldNo = int(i) + 1;
    def.Required = !c.nullable;
    if (def.Required) def.Attributes.Include(TFieldAttribute::faRequired);
    if (c.type == SQL_TEXT) def.Attributes.Include(TFieldAttribute::faFixed);
    field_defs_.Add(std::move(def));
  }
}

void TFDQuery::Close() {
  CloseFor(true);
}

void TFDQuery::CloseFor(bool commit) {
  if (!command_) return;
  // Taking the command out first makes Active() false before Finish. If Finish throws, the query
  // is closed anyway and a second Close returns at once.
  std::unique_ptr<Command> command = std::move(command_);
  fields_.Clear();
  columns_.clear();
  eof_ = true;
  record_count_ = 0;
  command->Finish(commit);
}

void TFDQuery::ExecSQL() {
  Close();
  if (!connection_) throw EFDException(Name() + QStringLiteral(": Connection is not defined"));
  connection_->Open();
  // If Execute throws, Finish is skipped and the command ends with this scope.
  Command command(*connection_, engine_sql_);
  command.Execute(InputValues());
  command.Finish(true);
}

void TFDQuery::First() {
  if (!Active())
    throw EDatabaseError(Name() +
                         QStringLiteral(": Cannot perform this operation on a closed dataset"));
  // 0 or 1 rows fetched means the first row, if any, is still current. Otherwise the statement
  // runs again with the parameters' current values.
  if (record_count_ <= 1) return;
  Close();
  Open();
}

void TFDQuery::Next() {
  if (!Active())
    throw EDatabaseError(Name() +
                         QStringLiteral(": Cannot perform this operation on a closed dataset"));
  // At the end the last row stays current and record_count_ stops growing.
  if (eof_) return;
  if (command_->Fetch())
    ++record_count_;
  else
    eof_ = true;
}

TField* TFDQuery::FieldByName(const QString& name) const {
  if (TField* f = FindField(name)) return f;
  throw EDatabaseError(Name() + QStringLiteral(": Field '%1' not found").arg(name));
}

TFDDatSColumn* TFDQuery::GetFieldColumn(const TField* field) {
  if (!Active() || !field || field->DataSet() != this) return nullptr;
  // column_ comes from the field itself; an index outside the current columns gives nullptr.
  if (field->column_ < 0 || size_t(field->column_) >= columns_.size()) return nullptr;
  LoadKeyAttributes();
  return &columns_[size_t(field->column_)];
}

void TFDQuery::LoadKeyAttributes() {
  // Reset to false by each Open, so keys are read again for a new result.
  if (keys_loaded_) return;
  for (TFDDatSColumn& c : columns_) {
    // Columns without a source table (expressions) keep both key attributes false.
    if (c.SourceTable.isEmpty()) continue;
    const TFDConnection::KeyColumns& keys = connection_->TableKeys(c.SourceTable);
    c.InPrimaryKey = keys.primary_key.contains(c.SourceName);
    c.Unique = keys.unique.contains(c.SourceName);
  }
  keys_loaded_ = true;
}

void TFDQuery::SetFieldAttributes(TFieldLifeCycles life_cycles, TFields& fields) {
  for (int i = 0; i < fields.Count(); ++i) {
    TField* f = fields[i];
    // Fields with FieldNo below 1 are not fed by a result column and are left as they are.
    if (!life_cycles.Contains(f->LifeCycle()) || f->FieldNo() < 1) continue;
    const TFDDatSColumn* c = GetFieldColumn(f);
    if (!c) continue;
    TProviderFlags flags;
    if (!c->SourceTable.isEmpty()) {
      flags.Include(TProviderFlag::pfInUpdate);
      flags.Include(TProviderFlag::pfInWhere);
    }
    if (c->InPrimaryKey) flags.Include(TProviderFlag::pfInKey);
    // The flags replace the field's previous ones.
    f->SetProviderFlags(flags);
    // A column with no source table is read-only; a table column becomes writable.
    f->SetReadOnly(c->SourceTable.isEmpty());
  }
}

}  // namespace platform::db
