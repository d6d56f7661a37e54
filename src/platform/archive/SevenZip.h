// The archive component: unpacks a 7z archive, or a 7z self-extracting program, into a
// folder and reports its progress through events, the way the update window drives it.
#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "platform/rtl/Component.h"

namespace platform::os {
class FileTransaction;
}

namespace platform::archive {

enum ExtractOption {
  ExtractNoPath = 0x1,     ///< every file straight into the destination, folders ignored
  ExtractOverwrite = 0x2,  ///< existing files are replaced; without it they are kept
};
Q_DECLARE_FLAGS(ExtractOptionSet, ExtractOption)

/// The message of the failure raised when the component cannot be created.
extern const QString kLoadFailureMessage;

/// Extract results besides 0 (success) and libarchive's own negative statuses.
inline constexpr int kNotAnArchive = -1;

/// What an Extract result means, in words for the people who read the run's record; empty
/// for success.
QString ExtractResultText(int result);

class Extraction;

/// Unpacks 7z archives, through libarchive or the own decoder; only the 7z format is read,
/// whatever the name says.
/// Events are raised on the thread that calls Extract, before it returns; a failure raised by
/// a handler ends Extract and reaches its caller (files not yet committed are discarded).
/// Not thread-safe.
class TSevenZip : public rtl::TComponent {
 public:
  using PreProgressEvent = std::function<void(rtl::TComponent* Sender, int64_t MaxProgress)>;
  using ProgressEvent = std::function<void(rtl::TComponent* Sender, const QString& Filename,
                                           int64_t FilePosArc, int64_t FilePosFile)>;
  using AddFileEvent =
      std::function<void(rtl::TComponent* Sender, const QString& Filename, int64_t Filesize)>;

  /// Raises rtl::Exception(kLoadFailureMessage) when libarchive cannot read 7z.
  explicit TSevenZip(rtl::TComponent* owner = nullptr);
  ~TSevenZip() override;

  /// The destination folder; a trailing separator is added when missing.
  const QString& ExtrBaseDir() const { return extr_base_dir_; }
  void SetExtrBaseDir(const QString& folder);
  const QString& SZFileName() const { return sz_file_name_; }
  void SetSZFileName(const QString& path) { sz_file_name_ = path; }
  ExtractOptionSet ExtractOptions() const { return extract_options_; }
  void SetExtractOptions(ExtractOptionSet options) { extract_options_ = options; }
  /// Names of the entries to unpack (letter case ignored, '/' or '\' between folders);
  /// empty means every entry.
  QStringList& Files() { return files_; }
  const QStringList& Files() const { return files_; }
  /// When set, Extract stages instead of replacing: every entry is written whole and flushed
  /// beside its target and handed to `into`, and the destination's files do not change until
  /// the transaction commits. The archive is then taken whole or not at all: when the result
  /// is not 0, nothing of it was handed over and what it staged is gone. An entry whose
  /// target is a folder is refused. The transaction must outlive the call; null turns it off.
  void SetStaging(os::FileTransaction* into) { staging_ = into; }
  os::FileTransaction* Staging() const { return staging_; }
  /// On (the default): an archive whose container and coders the own decoder knows (LZMA2,
  /// LZMA, copy, x86, delta) is decoded on several threads, by folder and by LZMA2 block;
  /// any other goes through libarchive. Off: every archive goes through libarchive.
  void SetOwnDecoder(bool on) { own_decoder_ = on; }
  bool OwnDecoder() const { return own_decoder_; }
  /// The most threads that decode at once; 0 (the default) means one per core. Never more
  /// than the machine's cores.
  void SetMaxDecodingThreads(int threads) { max_threads_ = threads; }
  /// The threads the own decoder uses: MaxDecodingThreads capped by the cores, at least 1.
  int DecodingThreads() const;
  /// After Extract: whether the own decoder read the archive.
  bool UsedOwnDecoder() const { return used_own_decoder_; }

  /// Unpacks SZFileName into ExtrBaseDir, or with TestArchive only reads and checks it.
  /// 0 when every selected entry was unpacked (or checked) whole. kNotAnArchive when the file
  /// cannot be read or opened as a 7z archive, including a name ending in ".exe" (any case)
  /// that holds no 7z archive after its program stub. Otherwise libarchive's status for the
  /// worst thing that happened: ARCHIVE_WARN for an entry with a CRC error, ARCHIVE_FAILED
  /// for an entry refused (its name leaves the destination, it is a link) or not written,
  /// ARCHIVE_FATAL when the archive's data is damaged past reading; in all these cases every
  /// other file is unpacked or left as it was, never half written.
  int Extract(bool TestArchive = false);

  /// Raised once at the start with the total amount of work: the data bytes of the selected
  /// entries.
  PreProgressEvent OnPreProgress;
  /// Raised as the data is unpacked: the destination path of the entry, the bytes done for
  /// the whole archive and for the entry. The last event carries the full total.
  ProgressEvent OnProgress;
  /// Raised only when files are added to an archive, which this component does not do.
  AddFileEvent OnAddfile;
  /// When set, true for a target path no entry may be written to; such an entry is refused
  /// as one whose name leaves the destination is.
  std::function<bool(const QString& path)> RefusedTarget;

 private:
  QString extr_base_dir_;
  QString sz_file_name_;
  ExtractOptionSet extract_options_;
  QStringList files_;
  os::FileTransaction* staging_ = nullptr;
  bool own_decoder_ = true;
  int max_threads_ = 0;
  bool used_own_decoder_ = false;
  friend class Extraction;
};

}  // namespace platform::archive

Q_DECLARE_OPERATORS_FOR_FLAGS(platform::archive::ExtractOptionSet)
