/*
 * Extends the client dataset with the suite's key handling. After fields are created or the
 * dataset opens, the first field named PK_... and the field named DB are found, cached and flagged
 * as update, where and key fields. Before opening, a DB parameter gets the registry's partition or
 * -1. A new record gets the same in DB and, when its key is empty or negative, a negative
 * temporary key not yet present. In design mode each post first reports empty required fields.
 */
#include "data/InterceptTclientdataset.h"

#include <memory>
#include <random>

#include "data/RegistryPartition.h"
#include "platform/os/Process.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"

namespace data {

using platform::dataset::TField;
using platform::dataset::TFieldAttribute;
using platform::dataset::TFieldType;
using platform::dataset::TParam;
using platform::dataset::TParamType;
using platform::dataset::TProviderFlag;

namespace {

// Key names are compared after upper-casing ASCII letters only, so that no locale turns
// an "i" into something else.
QString AsciiUpper(const QString& name) {
  QString up = name;
  // Shifts only 'a'..'z' by the ASCII distance; every other character, accented or not, stays as
  // it is.
  for (QChar& c : up)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - (u'a' - u'A'));
  return up;
}

bool IsKeyName(const QString& name) {
  const QString up = AsciiUpper(name);
  // PK_AD_REQ and PK_ORIGEM start with PK_ yet are never taken as the key.
  return up.startsWith(u"PK_") && up != u"PK_AD_REQ" && up != u"PK_ORIGEM";
}

bool DesignMode() {
  return platform::os::CommandLineArguments().value(1) == u"design";
}

TClientDataSet::KeyDraw& KeyDrawOverride() {
  static TClientDataSet::KeyDraw draw;
  return draw;
}

// A uniform draw over 1..4294967294.
uint32_t DrawKey() {
  // A draw installed through SetKeyDrawForTesting replaces the random one.
  if (KeyDrawOverride()) return KeyDrawOverride()();
  static std::mt19937 generator{std::random_device{}()};
  static std::uniform_int_distribution<uint32_t> range(1u, 4294967294u);
  return range(generator);
}

}  // namespace

void TClientDataSet::SetKeyDrawForTesting(KeyDraw draw) {
  KeyDrawOverride() = std::move(draw);
}

QString TClientDataSet::LocalizaPK() {
  // The name is searched again when empty or no longer a field; the first matching definition
  // wins.
  if (FPK.isEmpty() || !FindField(FPK)) {
    FPK.clear();
    for (int i = 0; i < FieldDefs().Count(); ++i) {
      const QString name = FieldDefs()[i].Name();
      if (!IsKeyName(name)) continue;
      AjustaCampoChave(name);
      FPK = name;
      break;
    }
  }
  return FPK;
}

QString TClientDataSet::LocalizaDB() {
  // Unlike LocalizaPK, a found name is kept even if the field later disappears.
  if (FDB.isEmpty()) {
    for (int i = 0; i < FieldDefs().Count(); ++i) {
      const QString name = FieldDefs()[i].Name();
      if (AsciiUpper(name) != u"DB") continue;
      AjustaCampoChave(name);
      FDB = name;
      break;
    }
  }
  return FDB;
}

void TClientDataSet::AjustaCampoChave(const QString& campo) {
  // Before any field exists there is nothing to flag, so the call returns.
  if (FieldCount() == 0) return;
  // An existing field gets the three flags; a missing one is created instead, without flags.
  if (TField* field = FindField(campo))
    field->SetProviderFlags(TProviderFlag::pfInUpdate | TProviderFlag::pfInWhere |
                            TProviderFlag::pfInKey);
  else
    CreateField(campo);
}

void TClientDataSet::CreateFields() {
  platform::dataset::TClientDataSet::CreateFields();
  LocalizaPK();
  LocalizaDB();
}

void TClientDataSet::DoAfterOpen() {
  platform::dataset::TClientDataSet::DoAfterOpen();
  LocalizaPK();
  LocalizaDB();
}

void TClientDataSet::DoBeforeOpen() {
  platform::dataset::TClientDataSet::DoBeforeOpen();
  TParam* db = Params().FindParam(QStringLiteral("DB"));
  if (!db) return;
  // Forced to an integer input of -1 first, so it stays -1 when the registry gives no partition.
  db->SetParamType(TParamType::ptInput);
  db->SetDataType(TFieldType::ftInteger);
  db->SetValue(-1);
  if (const auto partition = RegistryPartition()) db->SetValue(*partition);
}

void TClientDataSet::DoBeforePost() {
  platform::dataset::TClientDataSet::DoBeforePost();
  if (!DesignMode()) return;
  try {
    RelatorioRequeridos();
  } catch (...) {
    // The report is an aid to the developer; it never stops a post.
  }
}

void TClientDataSet::RelatorioRequeridos() {
  QString header = QStringLiteral("** ANALISE APENAS EM DESIGN        **\r");
  header += QStringLiteral("** CAMPOS REQUERIDOS SEM PREENCHER **\r");
  header += QStringLiteral("**") + Name() + QStringLiteral("**\r");
  QString list;
  for (int i = 0; i < FieldDefs().Count(); ++i) {
    if (!FieldDefs()[i].Attributes().testFlag(TFieldAttribute::faRequired)) continue;
    const TField* field = FindField(FieldDefs()[i].Name());
    if (field && field->IsNull())
      list += field->FieldName() + u'(' + field->AsString() + QStringLiteral(")\r");
  }
  if (!list.isEmpty())
    platform::ui::ShowMessageBox(header + list, platform::ui::Application().Title(),
                                 platform::ui::MB_OK);
}

void TClientDataSet::DoOnNewRecord() {
  platform::dataset::TClientDataSet::DoOnNewRecord();
  try {
    TField* db = FindField(LocalizaDB());
    if (db && db->DataSet() && db->IsNull()) {
      db->SetAsLargeInt(-1);
      if (const auto partition = RegistryPartition()) db->SetAsLargeInt(*partition);
    }
    TField* pk = FindField(LocalizaPK());
    // A positive key is left alone; only a NULL or negative one is replaced.
    if (pk && pk->DataSet() && (pk->IsNull() || pk->AsLargeInt() < 0)) GeraChaveTemporaria();
  } catch (...) {
    // A default that cannot be set leaves the record as it stands; the user fills it in.
  }
}

void TClientDataSet::GeraChaveTemporaria() {
  auto clone = std::make_unique<TClientDataSet>();
  // The clone shares this dataset's data, so searching it checks a candidate against the stored
  // keys without moving this cursor.
  clone->CloneCursor(*this, true, false);
  clone->SetIndexFieldNames(FPK);
  TField& key = FieldByName(FPK);
  while (key.IsNull() || key.AsLargeInt() < 0) {
    int64_t candidate;
    if (key.IsNull()) {
      int32_t drawn = int32_t(DrawKey());
      // The unsigned draw is read as signed: 5 becomes -5, and 4294967290 wraps to -6 and is kept,
      // so the candidate is always negative and never zero.
      candidate = drawn > 0 ? -int64_t(drawn) : int64_t(drawn);
    } else {
      candidate = key.AsLargeInt();
    }
    if (clone->FindKey({qlonglong(candidate)})) {
      key.Clear();  // taken: the next pass draws a fresh one
    } else {
      key.SetAsLargeInt(candidate);
      // The loop ends once the field holds the free candidate.
      if (!key.IsNull()) break;
    }
  }
}

void TClientDataSet::AddDataPacket(const platform::dataset::TDataPacket& packet) {
  AppendData(packet);
}

}  // namespace data
