// Shader-cache records and bytecode files as the next process finds them:
// the input is the record stored under a kernel's name (by an older build,
// another process, or a damaged store) and the bytecode file of that name.
// Each must read back byte for byte through the cache's streams, in pieces of
// any size (a read past the end gets zeros); then the kernel layer records
// the kernel again, which must leave its own record in the store, whatever
// was there. Accepted: the stored record was already the kernel's own.
#include "fuzz/FuzzTarget.h"
#include "fuzz/ShaderCacheStore.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace orvane::fuzz {

namespace {

using Bytes = std::vector<std::byte>;

ShaderCacheStore &Store() {
    static ShaderCacheStore store{WorkFolder()};
    return store;
}

// The kernel's own record, as a fresh store receives it.
const Bytes &OwnRecord() {
    static const Bytes record = [] {
        Store().RecordKernel();
        std::unique_ptr<compute::BinaryStream> stream = Store().cache->read_shader_cache(kRecordedKernel);
        FUZZ_CHECK(stream != nullptr);
        Bytes bytes(stream->length());
        stream->read(bytes);
        return bytes;
    }();
    return record;
}

// Reads the whole stream in pieces whose sizes come from `sizes`, alternating
// the copying read and the blob read, and checks what the stream says of
// itself on the way.
Bytes ReadInPieces(compute::BinaryStream &stream, const uint8_t *sizes, size_t count) {
    Bytes out;
    const size_t total = stream.length();
    for (size_t i = 0; stream.length() > 0; ++i) {
        FUZZ_CHECK(stream.pos() + stream.length() == total);
        const size_t want = count ? 1 + sizes[i % count] * (i % 3 + 1) : 64;
        if (i % 2 == 0) {
            Bytes piece(want, std::byte{0x5a});
            const size_t got = std::min(want, stream.length());
            stream.read(piece);
            for (size_t k = got; k < want; ++k) FUZZ_CHECK(piece[k] == std::byte{0});
            out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
        } else {
            compute::BinaryBlob blob = stream.read(want);
            FUZZ_CHECK(blob.size() <= want);
            FUZZ_CHECK(blob.size() > 0);
            out.insert(out.end(), blob.data(), blob.data() + blob.size());
        }
    }
    FUZZ_CHECK(stream.pos() == total);
    FUZZ_CHECK(stream.read(16).empty());
    return out;
}

} // namespace

bool FuzzOne(const uint8_t *data, size_t size) {
    ShaderCacheStore &store = Store();
    const Bytes &own = OwnRecord();
    const Bytes input(reinterpret_cast<const std::byte *>(data), reinterpret_cast<const std::byte *>(data) + size);
    const uint8_t *sizes = data;
    const size_t sizeCount = std::min<size_t>(size, 8);

    // The record as stored.
    if (!store.cache->write_shader_cache(kRecordedKernel, input).empty()) {
        std::unique_ptr<compute::BinaryStream> stream = store.cache->read_shader_cache(kRecordedKernel);
        if (input.empty()) {
            FUZZ_CHECK(stream == nullptr);
        } else {
            FUZZ_CHECK(stream != nullptr);
            FUZZ_CHECK(ReadInPieces(*stream, sizes, sizeCount) == input);
        }
    }

    // The bytecode file as found on disk.
    const std::string bytecode = "fuzz_kernel.bin";
    {
        std::ofstream out(store.context.runtime_directory() / bytecode, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
        FUZZ_CHECK(static_cast<bool>(out.flush()));
    }
    if (std::unique_ptr<compute::BinaryStream> stream = store.cache->read_shader_bytecode(bytecode)) {
        FUZZ_CHECK(ReadInPieces(*stream, sizes, sizeCount) == input);
    } else {
        FUZZ_CHECK(input.empty());
    }

    // The kernel recorded again over whatever was stored.
    store.RecordKernel();
    std::unique_ptr<compute::BinaryStream> after = store.cache->read_shader_cache(kRecordedKernel);
    FUZZ_CHECK(after != nullptr);
    Bytes recorded(after->length());
    after->read(recorded);
    FUZZ_CHECK(recorded == own);
    return input == own;
}

} // namespace orvane::fuzz
