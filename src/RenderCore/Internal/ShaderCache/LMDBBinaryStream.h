#pragma once
// A read-only stream over one value of a shader-cache store. The value is
// copied out of the store while its read transaction is open (LMDB's pointers
// die with the transaction), so the stream owns its bytes and stays valid
// after the store is closed or cleared.

#include <orvane/compute/BinaryIO.h>

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace orvane::io {

class LMDBBinaryStream final : public compute::BinaryStream {
public:
    explicit LMDBBinaryStream(std::vector<std::byte> bytes);

    // Bytes not yet read, and bytes read so far.
    size_t length() const override;
    size_t pos() const override;
    // A view of the next min(max_size, length()) bytes, without a copy. The blob
    // shares ownership of the bytes, so it stays valid after the stream dies.
    compute::BinaryBlob read(size_t max_size) override;
    // Copies min(dst.size(), length()) bytes and advances; the rest of a longer
    // span is zero-filled rather than left as garbage.
    void read(std::span<std::byte> dst) override;
    ~LMDBBinaryStream() override;

private:
    std::shared_ptr<const std::vector<std::byte>> bytes;
    size_t cursor = 0;
};

} // namespace orvane::io
