#include "RenderCore/Internal/Remote/RemoteFrame.h"

#include "Scene/Files/Zip.h"

#include <zstd.h>

#include <algorithm>

namespace orvane::remote {

namespace {

// The smallest zstd frame: magic (4), the shortest frame header (2) with a
// one-byte content size, and one block header (3).
constexpr uint64_t kMinZstdFrameSize = 9;
constexpr uint8_t kZstdMagic[4] = {0x28, 0xB5, 0x2F, 0xFD}; // 0xFD2FB528, little-endian

void PutU64(uint8_t *out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t GetU64(const uint8_t *in) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | in[i];
    return value;
}

bool HasMagicAt(const uint8_t *bytes) { return std::equal(kZstdMagic, kZstdMagic + 4, bytes); }

} // namespace

std::array<uint8_t, kFrameHeaderSize> EncodeFrameHeader(uint64_t rawSize, uint64_t compressedSize) {
    std::array<uint8_t, kFrameHeaderSize> header{};
    PutU64(header.data(), rawSize);
    PutU64(header.data() + 8, compressedSize);
    return header;
}

void DecodeFrameHeader(const uint8_t *header, uint64_t &rawSize, uint64_t &compressedSize) {
    rawSize = GetU64(header);
    compressedSize = GetU64(header + 8);
}

std::vector<uint8_t> EncodeFrame(const std::vector<uint8_t> &payload) {
    const std::vector<uint8_t> body = zip::send_compression_buffer(payload.data(), payload.size());
    if (body.empty()) return {};
    const auto header = EncodeFrameHeader(payload.size(), body.size());
    std::vector<uint8_t> frame(header.begin(), header.end());
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

uint64_t MaxCompressedSize(uint64_t maxRawSize) {
    if (maxRawSize > ZSTD_MAX_INPUT_SIZE) return UINT64_MAX;
    return ZSTD_compressBound(static_cast<size_t>(maxRawSize));
}

std::string CheckFrameHeader(uint64_t rawSize, uint64_t compressedSize, uint64_t maxRawSize) {
    if (rawSize > maxRawSize) {
        return "the node announced " + std::to_string(rawSize) + " bytes, more than the " +
               std::to_string(maxRawSize) + " expected at most";
    }
    if (compressedSize < kMinZstdFrameSize) {
        return "the node announced " + std::to_string(compressedSize) + " compressed bytes, too few for a zstd frame";
    }
    const uint64_t bound = MaxCompressedSize(rawSize);
    if (compressedSize > bound) {
        return "the node announced " + std::to_string(compressedSize) + " compressed bytes for " +
               std::to_string(rawSize) + " bytes, more than zstd can need (" + std::to_string(bound) + ")";
    }
    return {};
}

bool DecodeFrameBody(const uint8_t *body, size_t size, uint64_t rawSize, std::vector<uint8_t> &out,
                     std::string &error) {
    out.clear();
    if (size < 4 || !HasMagicAt(body)) {
        error = "the payload is not a zstd frame";
        return false;
    }
    const size_t frameSize = ZSTD_findFrameCompressedSize(body, size);
    if (ZSTD_isError(frameSize)) {
        error = std::string("the zstd frame is damaged: ") + ZSTD_getErrorName(frameSize);
        return false;
    }
    if (frameSize != size) {
        error = "the payload holds " + std::to_string(size - frameSize) + " bytes after its zstd frame";
        return false;
    }
    const unsigned long long content = ZSTD_getFrameContentSize(body, size);
    if (content == ZSTD_CONTENTSIZE_UNKNOWN || content == ZSTD_CONTENTSIZE_ERROR) {
        error = "the zstd frame does not state its content size";
        return false;
    }
    if (content != rawSize) {
        error = "the zstd frame holds " + std::to_string(content) + " bytes, the header announced " +
                std::to_string(rawSize);
        return false;
    }
    if (rawSize == 0) {
        uint8_t none = 0;
        const size_t produced = ZSTD_decompress(&none, 0, body, size);
        if (ZSTD_isError(produced) || produced != 0) {
            error = ZSTD_isError(produced) ? ZSTD_getErrorName(produced) : "an empty frame produced bytes";
            return false;
        }
        return true;
    }
    zip::DecompressResult result = zip::decompress_buffer(body, size, rawSize, rawSize);
    if (!result.ok()) {
        error = result.error;
        return false;
    }
    out = std::move(result.bytes);
    return true;
}

bool ContainsReplyKeyword(std::string_view text) {
    for (std::string_view keyword : kReplyKeywords)
        if (text.find(keyword) != std::string_view::npos) return true;
    return false;
}

bool ReplyAccepted(std::string_view reply) {
    return reply.size() <= kReplyBufferSize && ContainsReplyKeyword(reply);
}

bool IsReplyTextByte(uint8_t byte) {
    return (byte >= 0x20 && byte != 0x7F) || byte == '\t' || byte == '\n' || byte == '\r';
}

ReplyScan ScanReply(const uint8_t *bytes, size_t size) {
    const size_t limit = std::min(size, kReplyScanLimit);
    size_t text = 0;
    while (text < limit && IsReplyTextByte(bytes[text])) ++text;
    if (text == kReplyScanLimit) return {text, true};
    if (text == size) return {text, false};
    // A non-text byte: a frame follows. Its header starts at most 7 bytes
    // before that byte (the low bytes of the raw size may look like text;
    // its top byte is 0 for any size below 2^56) and is followed by the
    // zstd magic. Without the magic nothing tells where the header starts:
    // reading it at a guess would report sizes the node never sent.
    const size_t first = text >= 7 ? text - 7 : 0;
    for (size_t h = first; h <= text; ++h) {
        if (h + kFrameProbeSize > size) return {text, false};
        if (HasMagicAt(bytes + h + kFrameHeaderSize)) return {h, true};
    }
    return {text, true, true};
}

size_t SplitMergedReplies(std::string_view text) {
    size_t firstEnd = std::string_view::npos;
    size_t firstAt = std::string_view::npos;
    for (std::string_view keyword : kReplyKeywords) {
        const size_t at = text.find(keyword);
        if (at != std::string_view::npos && (firstAt == std::string_view::npos || at < firstAt)) {
            firstAt = at;
            firstEnd = at + keyword.size();
        }
    }
    if (firstEnd == std::string_view::npos) return text.size();
    return ContainsReplyKeyword(text.substr(firstEnd)) ? firstEnd : text.size();
}

std::string format_size(uint64_t bytes) {
    if (bytes / 1048576 != 0) return std::to_string(bytes / 1048576) + "MB";
    if (bytes / 1024 != 0) return std::to_string(bytes / 1024) + "KB";
    return std::to_string(bytes) + "B";
}

} // namespace orvane::remote
