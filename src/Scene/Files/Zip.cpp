#include "Scene/Files/Zip.h"

#include "Internal/Logger.h"

// ZSTD_decompressBound is part of zstd's static API (exported by the shared
// library as well).
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

#include <fstream>
#include <limits>

namespace orvane::zip {

namespace {

constexpr int kCompressionLevel = 3;

// The most bytes the blocks of the first frame in `src` can decompress to,
// from their headers: a raw or RLE block gives exactly its size, a compressed
// block at most the frame's block size limit. False when the frame header or
// a block header is malformed or the blocks run past the data. (zstd's own
// bound trusts the announced content size, which is what must be checked.)
bool ContentBound(const uint8_t *src, size_t size, uint64_t &bound) {
    ZSTD_frameHeader header{};
    if (ZSTD_getFrameHeader(&header, src, size) != 0 || header.frameType != ZSTD_frame) return false;
    const size_t headerSize = ZSTD_frameHeaderSize(src, size);
    if (ZSTD_isError(headerSize)) return false;
    size_t pos = headerSize;
    bound = 0;
    for (;;) {
        if (size - pos < 3) return false;
        const uint32_t block = uint32_t{src[pos]} | uint32_t{src[pos + 1]} << 8 | uint32_t{src[pos + 2]} << 16;
        pos += 3;
        const bool last = (block & 1u) != 0;
        const uint32_t type = (block >> 1) & 3u;
        const uint64_t blockSize = block >> 3;
        uint64_t stored = 0;
        switch (type) {
        case 0: bound += blockSize; stored = blockSize; break;        // raw
        case 1: bound += blockSize; stored = 1; break;                // RLE: one byte repeated
        case 2: bound += header.blockSizeMax; stored = blockSize; break; // compressed
        default: return false;                                        // reserved
        }
        if (stored > size - pos) return false;
        pos += stored;
        if (last) break;
    }
    return true;
}

// Decompression into a buffer of the announced size. Every refusal says
// what was wrong with the frame; "Error: Unable to determine decompressed
// size." is the message existing tools look for when the size is missing.
DecompressResult Decompress(const void *data, uint64_t size, uint64_t expectedSize, uint64_t maxSize) {
    DecompressResult result;
    const unsigned long long announced = ZSTD_getFrameContentSize(data, size);
    if (announced == ZSTD_CONTENTSIZE_UNKNOWN || announced == ZSTD_CONTENTSIZE_ERROR || announced == 0) {
        result.error = "Error: Unable to determine decompressed size.";
        return result;
    }
    if (announced > maxSize || announced > std::numeric_limits<size_t>::max()) {
        result.error = "Error: the frame announces " + std::to_string(announced) +
                       " decompressed bytes, more than the limit of " + std::to_string(maxSize) + " bytes.";
        return result;
    }
    if (expectedSize != kAnySize && announced != expectedSize) {
        result.error = "Error: the frame announces " + std::to_string(announced) + " decompressed bytes, " +
                       std::to_string(expectedSize) + " were expected.";
        return result;
    }
    // The bound comes from the block headers actually present, so a small
    // frame cannot make us allocate for a size it cannot produce.
    uint64_t bound = 0;
    if (!ContentBound(static_cast<const uint8_t *>(data), size, bound)) {
        result.error = "ZSTD decompression failed: the frame is damaged or incomplete";
        return result;
    }
    if (announced > bound) {
        result.error = "Error: the frame announces " + std::to_string(announced) +
                       " decompressed bytes, but its blocks hold at most " + std::to_string(bound) + ".";
        return result;
    }
    std::vector<uint8_t> out(static_cast<size_t>(announced), 0);
    const size_t produced = ZSTD_decompress(out.data(), out.size(), data, size);
    if (ZSTD_isError(produced)) {
        result.error = std::string("ZSTD decompression failed: ") + ZSTD_getErrorName(produced);
        return result;
    }
    if (produced != announced) {
        result.error = "ZSTD decompression failed: " + std::to_string(produced) + " bytes decompressed, the frame announced " +
                       std::to_string(announced);
        return result;
    }
    result.bytes = std::move(out);
    return result;
}

bool EndsWithZst(const std::string &path) {
    return path.size() > 3 && path.compare(path.size() - 4, 4, ".zst") == 0;
}

} // namespace

DecompressResult decompress_buffer(const void *data, uint64_t size, uint64_t expectedSize, uint64_t maxSize) {
    if (data == nullptr && size != 0) return {{}, "Error: no data to decompress."};
    return Decompress(data, size, expectedSize, maxSize);
}

std::vector<uint8_t> read(std::string path, bool verbose) {
    if (!EndsWithZst(path)) {
        logger::error("Filename must end with .zst");
        return {};
    }
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        logger::error("Failed to open file: {}", path);
        return {};
    }
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    file.seekg(0, std::ios::beg);
    if (end < 0 || !file) {
        logger::error("Failed to open file: {}", path);
        return {};
    }
    std::vector<uint8_t> compressed(static_cast<size_t>(end));
    file.read(reinterpret_cast<char *>(compressed.data()), static_cast<std::streamsize>(compressed.size()));
    if (static_cast<uint64_t>(file.gcount()) != compressed.size()) {
        logger::error("Failed to read file: {}", path);
        return {};
    }
    file.close();
    if (verbose) {
        logger::message("Read compressed file: {}, size: {} bytes.", path, compressed.size());
    }
    DecompressResult result = Decompress(compressed.data(), compressed.size(), kAnySize, kDefaultMaxDecompressedSize);
    if (!result.ok()) {
        logger::error("{}", result.error);
        return {};
    }
    if (verbose) {
        logger::message("Successfully decompressed file: {}, decompressed size: {} bytes.", path,
                        result.bytes.size());
    }
    return std::move(result.bytes);
}

void write(const std::string &path, const uint8_t *data, uint64_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file.is_open()) {
        logger::error("Failed to open file for writing: {}", path);
        return;
    }
    std::vector<uint8_t> compressed(ZSTD_compressBound(size), 0);
    const size_t written = ZSTD_compress(compressed.data(), compressed.size(), data, size, kCompressionLevel);
    if (ZSTD_isError(written)) {
        logger::error("ZSTD compression failed: {}", ZSTD_getErrorName(written));
        return;
    }
    file.write(reinterpret_cast<const char *>(compressed.data()), static_cast<std::streamsize>(written));
    file.close(); // flushes: a failure to store the bytes shows here
    if (file.fail()) {
        logger::error("Failed to write compressed data to file {}.", path);
    } else {
        logger::message("Data compressed and saved to: {}", path);
    }
}

std::vector<uint8_t> send_compression_buffer(const void *data, uint64_t size) {
    logger::debug("the size before compression: {} bytes", size);
    std::vector<uint8_t> compressed(ZSTD_compressBound(size));
    size_t written = ZSTD_compress(compressed.data(), compressed.size(), data, size, kCompressionLevel);
    if (ZSTD_isError(written)) {
        logger::error("compression failed: {}", ZSTD_getErrorName(written));
        written = 0;
    }
    compressed.resize(written);
    logger::debug("compressed size: {} bytes", written);
    return compressed;
}

} // namespace orvane::zip
