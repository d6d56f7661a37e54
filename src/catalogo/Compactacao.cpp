/*
 * Packs a single file into an LZMA2-compressed 7z archive through libarchive. The archive and its
 * one entry are held in unique_ptrs whose deleters free them on every exit, throws included. Any
 * libarchive failure goes through Falha, which raises with the library's own error text.
 */
#include "catalogo/Compactacao.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/os/Files.h"
#include "platform/os/ReadOnlyFile.h"
#include "platform/rtl/Exception.h"

namespace catalogo {

namespace {

struct FechaArchive {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct FechaEntry {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// Never returns normally, so callers can put it straight after a failed check; "?" stands in when
// libarchive has no error text.
[[noreturn]] void Falha(archive* a, const QString& destino) {
  const char* texto = archive_error_string(a);
  throw platform::rtl::Exception(QStringLiteral("não foi possível compactar em %1: %2")
                                     .arg(destino, QString::fromUtf8(texto ? texto : "?")));
}

}  // namespace

void Compacta(const QString& origem, const QString& nome, const QString& destino) {
  platform::os::ReadOnlyFile arquivo;
  if (!arquivo.Open(origem)) platform::os::RaiseOSError(errno, origem);
  std::unique_ptr<archive, FechaArchive> a(archive_write_new());
  if (archive_write_set_format_7zip(a.get()) != ARCHIVE_OK ||
      archive_write_set_format_option(a.get(), "7zip", "compression", "lzma2") != ARCHIVE_OK ||
      archive_write_open_filename(a.get(), platform::os::NativePath(destino).constData()) !=
          ARCHIVE_OK)
    Falha(a.get(), destino);

  std::unique_ptr<archive_entry, FechaEntry> e(archive_entry_new());
  archive_entry_set_pathname_utf8(e.get(), nome.toUtf8().constData());
  archive_entry_set_filetype(e.get(), AE_IFREG);
  archive_entry_set_perm(e.get(), 0644);
  archive_entry_set_size(e.get(), arquivo.Size());
  // The nanosecond timestamp is split into whole seconds and the remainder, e.g. 5500000000 ns
  // gives 5 s and 500000000 ns.
  archive_entry_set_mtime(e.get(), platform::os::FileLastWriteNs(origem) / 1000000000,
                          platform::os::FileLastWriteNs(origem) % 1000000000);
  if (archive_write_header(a.get(), e.get()) != ARCHIVE_OK) Falha(a.get(), destino);

  std::vector<char> bloco(1 << 16);
  // Copies in 64 KiB blocks read at explicit offsets until as many bytes as the header declared
  // have been read.
  for (int64_t feito = 0; feito < arquivo.Size();) {
    const ssize_t n = arquivo.ReadAt(feito, bloco.data(), bloco.size());
    if (n < 0) platform::os::RaiseOSError(errno, origem);
    // A zero-length read before that size is reached means the file shrank after its size was
    // taken; without this check the loop would never end.
    if (n == 0)
      throw platform::rtl::Exception(QStringLiteral("%1 encolheu durante a leitura").arg(origem));
    if (archive_write_data(a.get(), bloco.data(), size_t(n)) != n) Falha(a.get(), destino);
    feito += n;
  }
  // Closing writes out the archive's final data, so its result is checked too.
  if (archive_write_close(a.get()) != ARCHIVE_OK) Falha(a.get(), destino);
}

}  // namespace catalogo
