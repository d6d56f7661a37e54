// The decoding steps of one 7z folder, over liblzma: the packed-side coder (LZMA2, LZMA or a
// plain copy) turns packed bytes into its output, and the filters after it (x86, delta) are
// applied to that output in stream order. Split this way, the LZMA2 blocks of one stream can be
// decoded apart and the filters still see the stream whole.
#pragma once

#include <lzma.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/archive/SevenZipContainer.h"

namespace platform::archive::sevenzip {

/// Decodes the stream of a packed-side coder: LZMA2 (a whole stream, or one block of it that
/// starts with a dictionary reset and is followed by an end byte), LZMA or copy.
/// `expected` is the output it must give; the dictionary is never made larger than that, so
/// a stored dictionary size cannot make it allocate more than the data needs.
class StreamDecoder {
 public:
  StreamDecoder() = default;
  ~StreamDecoder();
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;

  /// May be called again for the next stream: liblzma keeps the dictionary it has when the
  /// size is the same, instead of making (and touching) a new one.
  bool Init(const Coder& coder, uint64_t expected);

  enum class Step { kMore, kDone, kError };
  /// Decodes from `*in` (advanced past what was used) into `out` (up to `*out_size` bytes;
  /// set to what was written). `input_end`: no input follows. kDone once the expected output
  /// is all out and the stream ended; kError on damaged data, a stream that ends early or one
  /// that gives more than expected.
  Step Run(const uint8_t** in, size_t* in_size, bool input_end, uint8_t* out, size_t* out_size);
  uint64_t Produced() const { return produced_; }

 private:
  Method method_ = Method::kUnknown;
  uint64_t expected_ = 0;
  uint64_t produced_ = 0;
  bool ended_ = false;  // the LZMA2 end byte was seen
  lzma_stream stream_ = LZMA_STREAM_INIT;
  bool initialised_ = false;
};

/// The filters that follow the packed-side coder of a chain, applied in stream order. With no
/// filters it passes data through.
class PostFilter {
 public:
  PostFilter() = default;
  ~PostFilter();
  PostFilter(const PostFilter&) = delete;
  PostFilter& operator=(const PostFilter&) = delete;

  /// `filters`: the chain's coders after the packed-side one, in stream order.
  bool Init(const std::vector<const Coder*>& filters);
  bool Active() const { return initialised_; }
  /// Appends to `out` the filtered form of `data`; `last` with the stream's last bytes, which
  /// also lets out what the filter held back. False on a failure of the filter.
  bool Apply(const uint8_t* data, size_t size, bool last, std::vector<uint8_t>* out);

 private:
  bool Feed(const uint8_t* data, size_t size, std::vector<uint8_t>* out);
  lzma_stream stream_ = LZMA_STREAM_INIT;
  bool initialised_ = false;
  bool first_chunk_ = true;
};

/// The filter options liblzma needs for a coder, decoded from its stored properties;
/// LZMA_VLI_UNKNOWN as id when the coder is not one of ours. The options are freed by the
/// caller with free().
lzma_filter FilterFor(const Coder& coder);

/// Decodes folder `index` of `container` whole into memory, checking its size and CRC.
/// Empty when it is larger than `limit` or anything fails.
std::optional<std::vector<uint8_t>> DecodeFolder(const ReadAt& read, const Container& container,
                                                 size_t index, uint64_t limit);

}  // namespace platform::archive::sevenzip
