/*
 * Scans SQL text once from left to right. String literals, quoted names and comments are copied
 * untouched, and each ":NAME" marker becomes "?" while its name is recorded in order. TFDParams
 * looks parameters up by name, ignoring letter case.
 */
#include "platform/db/Params.h"

#include "platform/db/DatabaseErrors.h"

namespace platform::db {
namespace {

bool IsNameStart(QChar c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
bool IsNamePart(QChar c) {
  return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'$';
}

// Index just past the quoted text starting at `i` (quote doubled inside stands for itself).
qsizetype SkipQuoted(const QString& s, qsizetype i) {
  // `i` must point at the opening quote, which is also the closing one. Example: for 'it''s' at 0,
  // the doubled quote at 3-4 is stepped over and the closing quote at 6 gives 7. An unterminated
  // string runs to the end of the text.
  const QChar quote = s[i];
  for (++i; i < s.size(); ++i) {
    if (s[i] != quote) continue;
    if (i + 1 < s.size() && s[i + 1] == quote) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return s.size();
}

}  // namespace

TFDParam* TFDParams::FindParam(const QString& name) {
  for (TFDParam& p : params_)
    if (p.Name().compare(name, Qt::CaseInsensitive) == 0) return &p;
  return nullptr;
}

TFDParam& TFDParams::ParamByName(const QString& name) {
  if (TFDParam* p = FindParam(name)) return *p;
  throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

ParsedSql ParseSqlParams(const QString& sql) {
  ParsedSql out;
  qsizetype i = 0;
  while (i < sql.size()) {
    const QChar c = sql[i];
    qsizetype next = i + 1;
    if (c == u'\'' || c == u'"') {
      next = SkipQuoted(sql, i);
    } else if (c == u'-' && i + 1 < sql.size() && sql[i + 1] == u'-') {
      // The comment is copied up to, not including, its line feed, which the next pass copies as
      // ordinary text. Without a line feed, the comment runs to the end.
      next = sql.indexOf(u'\n', i);
      if (next < 0) next = sql.size();
    } else if (c == u'/' && i + 1 < sql.size() && sql[i + 1] == u'*') {
      next = sql.indexOf(QStringLiteral("*/"), i + 2);
      next = next < 0 ? sql.size() : next + 2;
    } else if (c == u'?') {
      // The "?" itself is copied by the common step below. Its empty name makes SetSQL give it a
      // parameter of its own.
      out.names.emplace_back();
    } else if (c == u':' && i + 1 < sql.size() && (IsNameStart(sql[i + 1]) || sql[i + 1] == u'"')) {
      if (sql[i + 1] == u'"') {
        next = SkipQuoted(sql, i + 1);
        // Example: ":\"A b\"" at 0 gives SkipQuoted 6, so mid(2, 3) is "A b"; doubled quotes
        // inside collapse to one.
        out.names.push_back(sql.mid(i + 2, next - i - 3).replace(QStringLiteral("\"\""), "\""));
      } else {
        // The first character was checked as a name start, so ":1" or "::" stays literal text.
        // Example: ":id," takes "id" and stops at the comma.
        for (next = i + 1; next < sql.size() && IsNamePart(sql[next]);) ++next;
        out.names.push_back(sql.mid(i + 1, next - i - 1));
      }
      out.text += u'?';
      i = next;
      continue;
    }
    out.text += sql.mid(i, next - i);
    i = next;
  }
  return out;
}

}  // namespace platform::db
