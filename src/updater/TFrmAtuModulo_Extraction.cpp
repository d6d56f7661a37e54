// The update window's unpacking: the one operation that unpacks an archive and the archive
// component's event handlers that move the label and the progress bar.
#include <QElapsedTimer>

#include "platform/os/Process.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Application.h"
#include "updater/ArchiveProgress.h"
#include "updater/FileNames.h"
#include "updater/TFrmAtuModulo.h"

namespace updater {

using platform::archive::TSevenZip;
using platform::rtl::TComponent;

void TFrmAtuModulo::CreateSevenZip() {
  SevenZip = std::make_unique<TSevenZip>(nullptr);
  SevenZip->OnProgress = [this](TComponent* sender, const QString& file, int64_t arc, int64_t pos) {
    SevenZipProgress(sender, file, arc, pos);
  };
  SevenZip->OnPreProgress = [this](TComponent* sender, int64_t total) {
    SevenZipPreProgress(sender, total);
  };
  SevenZip->OnAddfile = [this](TComponent* sender, const QString& file, int64_t size) {
    SevenZipAddfile(sender, file, size);
  };
  // No archive replaces the running program or the folder's bookkeeping.
  SevenZip->RefusedTarget = IsReservedPath;
  // ATUALIZADOR_THREADS caps the threads that decode an archive at once (one per core when
  // unset, or not a whole number above zero), for machines the updater must share.
  bool whole = false;
  const int threads =
      platform::os::GetEnvironmentVariable(QStringLiteral("ATUALIZADOR_THREADS")).toInt(&whole);
  if (whole && threads > 0) SevenZip->SetMaxDecodingThreads(threads);
}

bool TFrmAtuModulo::Descompacta_arquivo(const QString& destino, const QString& arquivo) {
  try {
    if (!SevenZip)
      throw platform::rtl::Exception(QStringLiteral("o componente de descompactação não existe"));
    SevenZip->SetExtrBaseDir(destino);
    SevenZip->SetExtractOptions(platform::archive::ExtractOverwrite);
    SevenZip->SetSZFileName(arquivo);
    SevenZip->Files().clear();
    FResultadoExtracao = SevenZip->Extract(false);
    lblDescompact->SetCaption(QStringLiteral(" ..."));
    return FResultadoExtracao == 0;
  } catch (const platform::rtl::Exception& e) {
    throw platform::rtl::Exception(QStringLiteral("Ocorreram problemas!!!\rErro: ") + e.Message());
  } catch (const std::exception& e) {
    throw platform::rtl::Exception(QStringLiteral("Ocorreram problemas!!!\rErro: ") +
                                   QString::fromLocal8Bit(e.what()));
  }
}

platform::os::TransferProgress TFrmAtuModulo::ProgressoTransferencia() {
  return [this, clock = QElapsedTimer(), started = false](int64_t done, int64_t total) mutable {
    if (total <= 0) return;
    if (!started) {
      started = true;
      const BarStart start = ProgressStart(total);
      ProgressBar->SetTotalParts(start.total_parts);
      ProgressBar->SetHint(start.hint);
    } else if (done < total && clock.elapsed() < 100) {
      return;
    }
    ProgressBar->SetPartsComplete(
        PartsForPosition(ProgressBar->TotalParts(), ProgressBar->Hint(), done));
    clock.start();
    platform::ui::Application().ProcessMessages();
  };
}

void TFrmAtuModulo::SevenZipPreProgress(TComponent* /*Sender*/, int64_t MaxProgress) {
  ProgressBar->SetPartsComplete(0);
  const BarStart start = ProgressStart(MaxProgress);
  ProgressBar->SetTotalParts(start.total_parts);
  ProgressBar->SetHint(start.hint);
  FUltimaPintura.invalidate();
  platform::ui::Application().ProcessMessages();
}

void TFrmAtuModulo::SevenZipProgress(TComponent* Sender, const QString& Filename,
                                     int64_t FilePosArc, int64_t /*FilePosFile*/) {
  SevenZipAddfile(Sender, Filename, 0);
  const int parts = PartsForPosition(ProgressBar->TotalParts(), ProgressBar->Hint(), FilePosArc);
  ProgressBar->SetPartsComplete(parts);
  // The label and the bar take every event; the screen follows at a steady pace and at the
  // end, or an archive of thousands of small files spends more time painting than unpacking.
  if (parts < ProgressBar->TotalParts() && FUltimaPintura.isValid() &&
      FUltimaPintura.elapsed() < 40)
    return;
  FUltimaPintura.start();
  platform::ui::Application().ProcessMessages();
}

void TFrmAtuModulo::SevenZipAddfile(TComponent* /*Sender*/, const QString& Filename,
                                    int64_t /*Filesize*/) {
  if (ShowsFileName(Filename)) lblDescompact->SetCaption(u' ' + Filename);
}

}  // namespace updater
