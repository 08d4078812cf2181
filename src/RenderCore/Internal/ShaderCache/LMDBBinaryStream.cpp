/*
 * Serves an in-memory byte vector through one cursor that both reads advance, so mixed calls
 * continue where the last stopped.
 */
#include "RenderCore/Internal/ShaderCache/LMDBBinaryStream.h"

#include <algorithm>
#include <cstring>

namespace orvane::io {

LMDBBinaryStream::LMDBBinaryStream(std::vector<std::byte> value)
    : bytes{std::make_shared<const std::vector<std::byte>>(std::move(value))} {}

LMDBBinaryStream::~LMDBBinaryStream() = default;

size_t LMDBBinaryStream::length() const { return bytes->size() - cursor; }

size_t LMDBBinaryStream::pos() const { return cursor; }

compute::BinaryBlob LMDBBinaryStream::read(size_t max_size) {
    // The clamp keeps length() from wrapping below zero: with 10 bytes and cursor 8, asking for 5
    // gives 2.
    const size_t n = std::min(max_size, length());
    const std::byte *at = bytes->data() + cursor;
    cursor += n;
    // The release action only holds the shared bytes until the blob dies.
    return compute::BinaryBlob{at, n, [keep = bytes](const std::byte *) {}};
}

void LMDBBinaryStream::read(std::span<std::byte> dst) {
    const size_t n = std::min(dst.size(), length());
    // An empty vector or span may have a null data pointer, which memcpy must not get even for
    // zero bytes.
    if (n > 0) std::memcpy(dst.data(), bytes->data() + cursor, n);
    if (n < dst.size()) std::memset(dst.data() + n, 0, dst.size() - n);
    cursor += n;
}

} // namespace orvane::io
