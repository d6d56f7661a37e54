/*
 * Decodes one 7z folder into memory using liblzma, with a zlib CRC check at the end. FilterFor
 * turns a coder's stored properties into liblzma filter options. StreamDecoder runs the
 * packed-side coder (copy, LZMA or LZMA2) until it has produced exactly the expected number of
 * bytes. PostFilter runs the x86 and delta filters that follow it by wrapping their input in
 * uncompressed LZMA2 chunks. DecodeFolder chains these steps: read the packed bytes, decode them,
 * filter the result, then check its size and CRC.
 */
#include "platform/archive/CoderChain.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform::archive::sevenzip {
namespace {

// The largest data part of an uncompressed LZMA2 chunk.
constexpr size_t kChunkData = 64 * 1024;

// The dictionary is the smaller of the stored size and the expected output, but never below
// LZMA_DICT_SIZE_MIN. For example, a stored 64 MiB with 10 000 bytes expected gives max(10 000,
// LZMA_DICT_SIZE_MIN).
uint32_t ClampedDictionary(uint32_t stored, uint64_t expected) {
  return uint32_t(std::clamp<uint64_t>(std::min<uint64_t>(stored, expected), LZMA_DICT_SIZE_MIN,
                                       UINT32_MAX));
}

}  // namespace

lzma_filter FilterFor(const Coder& coder) {
  // An id of LZMA_VLI_UNKNOWN with null options is the "not usable" result that every caller tests
  // for.
  lzma_filter filter{LZMA_VLI_UNKNOWN, nullptr};
  switch (coder.method) {
    case Method::kLzma:
      filter.id = LZMA_FILTER_LZMA1;
      break;
    case Method::kLzma2:
      filter.id = LZMA_FILTER_LZMA2;
      break;
    case Method::kX86:
      filter.id = LZMA_FILTER_X86;
      break;
    case Method::kDelta:
      filter.id = LZMA_FILTER_DELTA;
      break;
    default:
      return filter;
  }
  // Bad or mismatched properties also yield the unusable filter, so callers reject the coder.
  if (lzma_properties_decode(&filter, nullptr, coder.properties.data(),
                             coder.properties.size()) != LZMA_OK) {
    return {LZMA_VLI_UNKNOWN, nullptr};
  }
  return filter;
}

StreamDecoder::~StreamDecoder() {
  if (initialised_) lzma_end(&stream_);
}

bool StreamDecoder::Init(const Coder& coder, uint64_t expected) {
  method_ = coder.method;
  expected_ = expected;
  produced_ = 0;
  ended_ = false;
  // A copy needs no liblzma stream. x86 and delta cannot start a chain, so they are refused here.
  if (method_ == Method::kCopy) return true;
  if (method_ != Method::kLzma && method_ != Method::kLzma2) return false;
  lzma_filter filters[2] = {FilterFor(coder), {LZMA_VLI_UNKNOWN, nullptr}};
  if (filters[0].id == LZMA_VLI_UNKNOWN) return false;
  auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
  // The dictionary is lowered before the decoder is created, so its allocation is bounded by the
  // expected output.
  options->dict_size = ClampedDictionary(options->dict_size, expected);
  const lzma_ret r = lzma_raw_decoder(&stream_, filters);
  std::free(filters[0].options);
  // Even a failed start may leave memory with the stream: lzma_end frees it either way.
  initialised_ = true;
  return r == LZMA_OK;
}

StreamDecoder::Step StreamDecoder::Run(const uint8_t** in, size_t* in_size, bool input_end,
                                       uint8_t* out, size_t* out_size) {
  // Output is capped at what is still owed. For example, a 64 KiB buffer with 100 000 expected and
  // 90 000 produced gives room of 10 000.
  const size_t room = size_t(std::min<uint64_t>(*out_size, expected_ - produced_));
  *out_size = 0;
  if (method_ == Method::kCopy) {
    const size_t n = std::min(room, *in_size);
    std::memcpy(out, *in, n);
    *in += n;
    *in_size -= n;
    *out_size = n;
    produced_ += n;
    if (produced_ == expected_) return Step::kDone;
    // Input that runs out before the expected size is reached means the stream was truncated.
    return input_end && *in_size == 0 ? Step::kError : Step::kMore;
  }
  // LZMA needs no end marker. An LZMA2 stream is decoded into a one-byte buffer so that its end
  // byte is consumed, while any real output is caught.
  if (produced_ == expected_) {
    if (method_ == Method::kLzma || ended_) return Step::kDone;
    // All of an LZMA2 stream's data is out: only its end byte may follow. A stream cut right
    // after its data is taken as it is.
    uint8_t extra;
    stream_.next_in = *in;
    stream_.avail_in = *in_size;
    stream_.next_out = &extra;
    stream_.avail_out = 1;
    const lzma_ret r = lzma_code(&stream_, LZMA_RUN);
    *in_size = stream_.avail_in;
    *in = stream_.next_in;
    // Any byte written here means the stream holds more data than expected.
    if (stream_.avail_out == 0) return Step::kError;
    if (r == LZMA_STREAM_END) {
      ended_ = true;
      return Step::kDone;
    }
    if (r != LZMA_OK) return Step::kError;
    // If input ends with no end byte, the stream is accepted, as the comment above allows.
    return input_end && *in_size == 0 ? Step::kDone : Step::kMore;
  }
  stream_.next_in = *in;
  stream_.avail_in = *in_size;
  stream_.next_out = out;
  stream_.avail_out = room;
  const lzma_ret r = lzma_code(&stream_, LZMA_RUN);
  *out_size = room - stream_.avail_out;
  produced_ += *out_size;
  *in_size = stream_.avail_in;
  *in = stream_.next_in;
  if (r == LZMA_STREAM_END) {
    ended_ = true;
    // A stream that ends before all expected output is out counts as damaged.
    return produced_ == expected_ ? Step::kDone : Step::kError;
  }
  if (r != LZMA_OK) return Step::kError;
  // LZMA2 still owes its end byte: the next call takes the branch above.
  if (produced_ == expected_) return method_ == Method::kLzma ? Step::kDone : Step::kMore;
  // No input is left and no output came, so no further call can make progress.
  if (input_end && *in_size == 0 && *out_size == 0) return Step::kError;  // cut short
  return Step::kMore;
}

PostFilter::~PostFilter() {
  if (initialised_) lzma_end(&stream_);
}

bool PostFilter::Init(const std::vector<const Coder*>& filters) {
  if (filters.empty()) return true;
  // With the LZMA2 carrier and the terminator added, three filters keep the chain within liblzma's
  // LZMA_FILTERS_MAX of four.
  if (filters.size() > 3) return false;
  // liblzma runs x86 and delta only in front of an LZMA coder; the data is therefore handed
  // to it as uncompressed LZMA2 chunks, which it copies through.
  std::vector<lzma_filter> chain;
  // liblzma lists a chain in encoding order with the LZMA coder last, so the filters, given in
  // decoding order, are reversed.
  for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
    const lzma_filter f = FilterFor(**it);
    // The options decoded so far are freed before refusing, because they belong to this function.
    if (f.id == LZMA_VLI_UNKNOWN || f.id == LZMA_FILTER_LZMA1 || f.id == LZMA_FILTER_LZMA2) {
      for (lzma_filter& g : chain) std::free(g.options);
      std::free(f.options);
      return false;
    }
    chain.push_back(f);
  }
  // Preset 0 gives valid LZMA2 options. Uncompressed chunks need only the smallest dictionary.
  lzma_options_lzma carrier{};
  lzma_lzma_preset(&carrier, 0);
  carrier.dict_size = LZMA_DICT_SIZE_MIN;
  chain.push_back({LZMA_FILTER_LZMA2, &carrier});
  chain.push_back({LZMA_VLI_UNKNOWN, nullptr});
  const lzma_ret r = lzma_raw_decoder(&stream_, chain.data());
  // The carrier's options live on the stack and the terminator has none, so the last two entries
  // are skipped when freeing.
  for (size_t i = 0; i + 2 < chain.size(); ++i) std::free(chain[i].options);
  initialised_ = r == LZMA_OK;
  return initialised_;
}

bool PostFilter::Feed(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
  stream_.next_in = data;
  stream_.avail_in = size;
  while (stream_.avail_in > 0) {
    const size_t used = out->size();
    // x86 and delta output matches its input in size, so size + 64 bytes of room is usually
    // enough. The loop repeats otherwise.
    out->resize(used + size + 64);
    stream_.next_out = out->data() + used;
    stream_.avail_out = out->size() - used;
    const lzma_ret r = lzma_code(&stream_, LZMA_RUN);
    out->resize(out->size() - stream_.avail_out);
    if (r != LZMA_OK && r != LZMA_STREAM_END) return false;
  }
  return true;
}

bool PostFilter::Apply(const uint8_t* data, size_t size, bool last, std::vector<uint8_t>* out) {
  if (!initialised_) {
    // With no filters the data is copied through unchanged.
    out->insert(out->end(), data, data + size);
    return true;
  }
  while (size > 0) {
    const size_t n = std::min(size, kChunkData);
    // This is an uncompressed LZMA2 chunk header: 0x01 resets the dictionary for the first chunk
    // and 0x02 is used after it, followed by the size minus one, high byte first. For example, n =
    // 65536 gives 0xFF 0xFF.
    const uint8_t header[3] = {uint8_t(first_chunk_ ? 0x01 : 0x02), uint8_t((n - 1) >> 8),
                               uint8_t((n - 1) & 0xFF)};
    first_chunk_ = false;
    if (!Feed(header, sizeof header, out) || !Feed(data, n, out)) return false;
    data += n;
    size -= n;
  }
  if (!last) return true;
  // The 0x00 end byte closes the LZMA2 stream. LZMA_FINISH lets out the bytes the filters held
  // back, 64 at a time, until the stream ends.
  const uint8_t end = 0x00;
  stream_.next_in = &end;
  stream_.avail_in = 1;
  for (;;) {
    const size_t used = out->size();
    out->resize(used + 64);
    stream_.next_out = out->data() + used;
    stream_.avail_out = 64;
    const lzma_ret r = lzma_code(&stream_, LZMA_FINISH);
    out->resize(out->size() - stream_.avail_out);
    if (r == LZMA_STREAM_END) return true;
    if (r != LZMA_OK) return false;
  }
}

std::optional<std::vector<uint8_t>> DecodeFolder(const ReadAt& read, const Container& container,
                                                 size_t index, uint64_t limit) {
  const Folder& folder = container.folders[index];
  // Index 0 of the chain is the packed-side coder, and the rest are filters in stream order.
  const std::vector<int> chain = folder.Chain();
  if (chain.empty() || folder.first_packed >= container.packed_sizes.size()) return std::nullopt;
  const uint64_t packed_size = container.packed_sizes[folder.first_packed];
  const uint64_t decoded_size = folder.unpack_sizes[size_t(chain[0])];
  // All sizes are checked against `limit` before any buffer is allocated.
  if (packed_size > limit || decoded_size > limit || folder.MainSize() > limit) return std::nullopt;

  std::vector<uint8_t> packed(packed_size);
  // Short reads are repeated until the buffer is full. An error or end of file makes the result
  // empty.
  for (size_t got = 0; got < packed.size();) {
    const ssize_t n = read(container.packed_offsets[folder.first_packed] + int64_t(got),
                           packed.data() + got, packed.size() - got);
    if (n <= 0) return std::nullopt;
    got += size_t(n);
  }
  StreamDecoder decoder;
  if (!decoder.Init(folder.coders[size_t(chain[0])], decoded_size)) return std::nullopt;
  std::vector<uint8_t> decoded(decoded_size);
  const uint8_t* in = packed.data();
  size_t in_left = packed.size();
  for (;;) {
    // Each pass offers the room still unfilled. Run advances `in` itself.
    size_t n = decoded.size() - decoder.Produced();
    const auto step = decoder.Run(&in, &in_left, true, decoded.data() + decoder.Produced(), &n);
    if (step == StreamDecoder::Step::kError) return std::nullopt;
    if (step == StreamDecoder::Step::kDone) break;
  }
  std::vector<const Coder*> filters;
  for (size_t i = 1; i < chain.size(); ++i) filters.push_back(&folder.coders[size_t(chain[i])]);
  PostFilter post;
  if (!post.Init(filters)) return std::nullopt;
  std::vector<uint8_t> out;
  if (!post.Active()) {
    out = std::move(decoded);
  } else if (!post.Apply(decoded.data(), decoded.size(), true, &out)) {
    return std::nullopt;
  }
  // When the folder stores no CRC, only the size is checked.
  if (out.size() != folder.MainSize()) return std::nullopt;
  if (folder.crc && uint32_t(::crc32(0, out.data(), uInt(out.size()))) != *folder.crc)
    return std::nullopt;
  return out;
}

}  // namespace platform::archive::sevenzip
