/*
 * Maps a folder code to a location in one of two modes, chosen by whether a server is configured.
 * Server mode builds shares as the workstation sees them, and host:path database locations as the
 * server sees them. Local mode builds everything under the database path. Resolver fills in the
 * key fall-backs once in its constructor. Resolve then tests the upper-cased code against exact
 * codes and prefixes in a fixed order, and the first match wins. Codes that need their folder to
 * exist return it as create_folder; nothing here touches the disk.
 */
#include "environment/FolderCodes.h"

#include "platform/rtl/Numbers.h"
#include "platform/rtl/Trim.h"

namespace environment {
namespace {

using platform::rtl::IntToStr;
using platform::rtl::StrToInt;

// Appends the separator only when it is missing, so "C:\A" and "C:\A\" both give "C:\A\".
QString Closed(const QString& x, QChar s) {
  return x.endsWith(s) ? x : x + s;
}

// A dot before the last separator belongs to a folder, not to the file. For example, "D.X\FOTOS"
// has no extension, and "a.fdb " gives ".FDB".
QString ExtensionUpper(const QString& path) {
  const qsizetype dot = path.lastIndexOf(u'.');
  const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  if (dot < 0 || dot < slash) return {};
  return platform::rtl::Trim(path.mid(dot)).toUpper();
}

// Works out the keys' fall-backs once, then answers codes.
class Resolver {
 public:
  Resolver(const QString& code, FolderSettings s, QChar wsep)
      : code_(code.toUpper()), s_(std::move(s)), w_(wsep) {
    // Blank KALDEN and photo share folders fall back to the main share. Here only trimmed
    // emptiness counts, whereas the fall-backs below take any non-empty text as set.
    if (platform::rtl::Trim(s_.Diretorio_Servidor_KALDEN).isEmpty())
      s_.Diretorio_Servidor_KALDEN = s_.Diretorio_Servidor;
    if (platform::rtl::Trim(s_.Diretorio_Servidor_FOTOS).isEmpty())
      s_.Diretorio_Servidor_FOTOS = s_.Diretorio_Servidor;
    // The cuts are taken after the fall-backs, so cut_share_kalden_ comes from the main share when
    // its own key was blank.
    cut_base_ = CutAtSuiteFolder(s_.Caminho_Base_Dados);
    cut_share_ = CutAtSuiteFolder(s_.Diretorio_Servidor);
    cut_share_kalden_ = CutAtSuiteFolder(s_.Diretorio_Servidor_KALDEN);
    // The KALDEN database path defaults to the main database path, cut at the suite folder.
    if (s_.Caminho_Base_Dados_KALDEN.isEmpty()) s_.Caminho_Base_Dados_KALDEN = cut_base_;
    if (s_.ServidorKALDEN.isEmpty()) s_.ServidorKALDEN = s_.Servidor;
    // Any SO_Servidor other than exactly "LINUX", in the case as read, uses "\".
    server_sep_ = s_.SO_Servidor == u"LINUX" ? u'/' : u'\\';
  }

  // With no Servidor set, the workstation is its own database server, so local mode applies.
  FolderLocation Resolve() { return s_.Servidor.isEmpty() ? Local() : Server(); }

 private:
  bool Is(const char* exact) const { return code_ == QLatin1String(exact); }
  bool Starts(const char* prefix) const { return code_.startsWith(QLatin1String(prefix)); }
  int Y() const { return StrToInt(s_.Ano); }
  // The year offset n of a two-letter prefix code; `none` when the code has no number.
  bool HasN() const { return code_.size() > 2; }
  int N() const { return StrToInt(code_.mid(2)); }
  // Worked example with Ano "2024": "DA" gives 2023 through the default -1, "DA3" gives 2021, and
  // "BP2" gives 2026.
  QString Year(int delta_sign, int default_delta) const {
    // Read n before Y, as a bad number is reported whatever the year holds. In 64 bits, as
    // negating the lowest 32-bit number does not fit 32.
    const int64_t delta = HasN() ? delta_sign * int64_t(N()) : default_delta;
    return IntToStr(int64_t(Y()) + delta);
  }
  // No separator is put between base and "ARQ". For example, base "\\srv\k\", year "2024" and sep
  // "\" give "\\srv\k\ARQ2024\".
  QString Arq(const QString& base, const QString& year, QChar sep) const {
    return base + QStringLiteral("ARQ") + year + sep;
  }
  // Prefixes the server host, as in "srv:/data/ARQ2024/".
  QString Db(const QString& path) const { return s_.Servidor + u':' + path; }

  FolderLocation Server() {
    const QChar S = server_sep_;
    const QString& ds = s_.Diretorio_Servidor;
    const QString& cbd = s_.Caminho_Base_Dados;
    const QString fotos = QStringLiteral("FOTOS") + S + QStringLiteral("KOVAFOTOS.FDB");
    // Folder codes are joined with the workstation separator w_. Database codes use the server's
    // S, because the server opens those paths.
    if (Is("D")) return {Arq(ds, s_.Ano, w_)};
    if (Is("DF")) return {s_.Diretorio_Servidor_FOTOS + QStringLiteral("FOTOS") + w_};
    if (Is("B")) return {Db(Arq(cbd, s_.Ano, S))};
    if (Is("BF")) {
      const QString& f = s_.Caminho_Base_Fotos;
      // A photo path that already names a .FDB file is used as is. Otherwise the standard photo
      // file under FOTOS is appended.
      return {s_.ServidorFOTOS + u':' + (ExtensionUpper(f) == u".FDB" ? f : f + fotos)};
    }
    // A prefix test also matches longer codes: "DA7" and "DAX" both land here, and a tail that is
    // not a number makes the number conversion raise.
    if (Starts("DA")) return {Arq(ds, Year(-1, -1), w_)};
    if (Starts("DS")) return {Arq(ds, Year(-1, +1), w_)};
    if (Starts("BA")) return {Db(Arq(cbd, Year(-1, -1), S))};
    if (Starts("BP")) return {Db(Arq(cbd, Year(+1, +1), S))};
    if (Starts("BS")) return {Db(Arq(cbd, Year(-1, +1), S))};
    // Only B2A to B5A reach this loop, since the earlier tests do not match them. For example,
    // "B3A" with Ano 2024 gives ARQ2021.
    for (int k = 2; k <= 5; ++k)
      if (code_.startsWith(QStringLiteral("B%1A").arg(k)))
        return {Db(Arq(cbd, IntToStr(int64_t(Y()) - k), S))};
    if (Is("TD")) {
      // The same share folder is both the result and the folder to create.
      const QString td = Closed(cut_share_kalden_, w_) + QStringLiteral("KALDEN") + w_;
      return {td, td};
    }
    // Unlike TD, this is a host:path database location, and nothing is created for it.
    if (Is("TB"))
      return {Closed(s_.ServidorKALDEN + u':' + s_.Caminho_Base_Dados_KALDEN, S) +
              QStringLiteral("KALDEN") + S};
    // The BK codes give server-side paths without the host prefix.
    if (Is("BK")) return {Arq(cbd, s_.Ano, S)};
    if (Is("BKF")) {
      const QString& f = s_.Caminho_Base_Fotos;
      return {ExtensionUpper(f) == u".FDB" ? f : f + fotos};
    }
    if (Is("BKA")) return {Arq(cbd, IntToStr(int64_t(Y()) - 1), S)};
    if (Is("BKT")) return {Arq(cbd, s_.Ano, S) + QStringLiteral("TEMP") + S};
    // These server-side paths are joined with "\" whatever the server's system, and their
    // folder is made through the share.
    const QString bkad = Arq(ds, s_.Ano, w_) + QStringLiteral("BCK") + w_;
    const QString tpd = Arq(ds, s_.Ano, w_) + QStringLiteral("TEMP") + w_;
    if (Is("BKAD")) return {bkad, bkad};
    if (Is("BKAB")) return {Arq(cbd, s_.Ano, u'\\') + QStringLiteral("BCK\\"), bkad};
    if (Is("AP")) return {ds};
    if (Is("TPD")) return {tpd, tpd};
    if (Is("TPB")) return {Arq(cbd, s_.Ano, u'\\') + QStringLiteral("TEMP\\"), tpd};
    if (Is("DE")) return Created(Arq(ds, s_.Ano, w_) + QStringLiteral("EXPORTA") + w_);
    if (Is("DI")) return Created(Arq(ds, s_.Ano, w_) + QStringLiteral("IMPORTA") + w_);
    if (Is("RTM")) return Created(ds + QStringLiteral("RTM") + w_);
    if (Is("EXE")) return {Closed(cut_share_, w_)};
    // An unknown code gives an empty location with nothing to create.
    return {};
  }

  FolderLocation Local() {
    // A "/" workstation forces "/"; otherwise the configured server system picks the separator.
    const QChar S = w_ == u'/' ? u'/' : server_sep_;
    const QString& cbd = s_.Caminho_Base_Dados;
    // In local mode, folder codes and database codes coincide: both give the year folder under the
    // database path.
    if (Is("B") || Is("D") || Is("BK")) return {Arq(cbd, s_.Ano, S)};
    if (Starts("BA") || Starts("DA")) return {Arq(cbd, Year(-1, -1), S)};
    // Local mode stops at B4A, so "B5A" falls through to the KALDEN default below.
    for (int k = 2; k <= 4; ++k)
      if (code_.startsWith(QStringLiteral("B%1A").arg(k)))
        return {Arq(cbd, IntToStr(int64_t(Y()) - k), S)};
    if (Is("AP")) return {cbd};
    if (Is("BKAD") || Is("BKAB")) return Created(Arq(cbd, s_.Ano, S) + QStringLiteral("BCK") + S);
    if (Is("TPB") || Is("TPD")) return Created(Arq(cbd, s_.Ano, S) + QStringLiteral("TEMP") + S);
    if (Is("DE")) return Created(Arq(cbd, s_.Ano, S) + QStringLiteral("EXPORTA") + S);
    if (Is("DI")) return Created(Arq(cbd, s_.Ano, S) + QStringLiteral("IMPORTA") + S);
    if (Is("RTM")) return Created(cbd + QStringLiteral("RTM") + S);
    if (Is("EXE")) return {Closed(cut_base_, S)};
    // Every other code, TD and TB included, resolves to the KALDEN folder next to the suite
    // folder.
    return {Closed(cut_base_, S) + QStringLiteral("KALDEN") + S};
  }

  static FolderLocation Created(const QString& folder) { return {folder, folder}; }

  QString code_;
  FolderSettings s_;
  QChar w_;
  QChar server_sep_;
  QString cut_base_, cut_share_, cut_share_kalden_;
};

}  // namespace

// Keeps x's original text before the first match, whatever its case, then adds the suite name in
// upper case; everything after the match is dropped.
QString CutAtSuiteFolder(const QString& x) {
  static const QString kSuite = QStringLiteral("KOVA_8");
  // The scan stops at the first match, so any later occurrence is dropped along with the rest of
  // x.
  for (qsizetype i = 0; i + kSuite.size() <= x.size(); ++i)
    if (x.mid(i, kSuite.size()).toUpper() == kSuite) return x.left(i) + kSuite;
  return x;
}

FolderLocation ResolveFolderCode(const QString& code, const FolderSettings& settings,
                                 QChar workstation_sep) {
  return Resolver(code, settings, workstation_sep).Resolve();
}

}  // namespace environment
