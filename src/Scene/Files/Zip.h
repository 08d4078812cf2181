#pragma once
// zstd helpers: one frame at compression level 3 for remote-render payloads
// and for ".zst" files. Failures never throw: they print one line (standard
// output; "compression failed!" on standard error) and give an empty result.
//
// Frames come from disk and from peers on the network, so decompression never
// trusts the size a frame announces: it must be present, not above a cap, not
// above what the compressed blocks can really produce, and equal to what
// decompression actually yields.

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::zip {

// The largest decompressed frame accepted unless a caller passes its own cap.
inline constexpr uint64_t kDefaultMaxDecompressedSize = uint64_t{1} << 34; // 16 GiB
// For `expectedSize`: any announced size within the cap is accepted.
inline constexpr uint64_t kAnySize = UINT64_MAX;

struct DecompressResult {
    std::vector<uint8_t> bytes; // empty on failure
    std::string error;          // empty on success
    bool ok() const noexcept { return error.empty(); }
};

// Decompresses one frame held in memory (for example a received payload).
// Fails, with `bytes` empty and `error` saying why, when the frame does not
// announce its content size or announces 0, announces more than `maxSize` or
// than its blocks can hold, differs from `expectedSize` (unless kAnySize), is
// damaged, or decompresses to another size than announced.
DecompressResult decompress_buffer(const void *data, uint64_t size, uint64_t expectedSize = kAnySize,
                                   uint64_t maxSize = kDefaultMaxDecompressedSize);

// The decompressed content of a ".zst" file (the path must end in ".zst"), or
// an empty vector on any failure. With `verbose`, the compressed and
// decompressed sizes are printed.
std::vector<uint8_t> read(std::string path, bool verbose);

// Writes `data` as one frame to the file (truncating it).
void write(const std::string &path, const uint8_t *data, uint64_t size);

// `data` as one frame in memory; empty when compression failed.
std::vector<uint8_t> send_compression_buffer(const void *data, uint64_t size);

} // namespace orvane::zip
