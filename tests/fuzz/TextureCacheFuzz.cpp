// The ".kstx" texture cache, as a texture load finds it beside its source.
// The source hash in the header (bytes 8 to 15) is set to the source's real
// hash before reading, since a cache of another source is refused before its
// data is looked at. An accepted cache must describe its data exactly, and
// every block of it must decode as the device would decode it.
#include "fuzz/FuzzTarget.h"

#include "Scene/Textures/Texture.h"
#include "Scene/Textures/TextureCacheFile.h"

#include <orvane/compute/BlockCodec.h>

#include <cstring>
#include <vector>

namespace orvane::fuzz {

namespace {

struct Source {
    std::string path;
    uint64_t hash = 0;
    Source() {
        const uint8_t bytes[] = "the source image of the fuzzed cache file";
        path = WriteInputFile("source.png", bytes, sizeof bytes);
        hash = texture_cache::SourceHash(path);
    }
};

} // namespace

bool FuzzOne(const uint8_t *data, size_t size) {
    static const Source source;
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() >= 16) std::memcpy(bytes.data() + 8, &source.hash, 8);
    const std::string cache = WriteInputFile("source.kstx", bytes.data(), bytes.size());

    std::unique_ptr<Texture> texture = Texture::LoadCompressionFile(source.path, cache);
    if (!texture) return false;

    FUZZ_CHECK(texture->type == TEXTURE_TYPE_BC6H || texture->type == TEXTURE_TYPE_BC7);
    FUZZ_CHECK(texture->resolution.x > 0u && texture->resolution.y > 0u);
    const std::vector<int64_t> &offsets = texture->mipOffsets;
    FUZZ_CHECK(offsets.size() == static_cast<size_t>(texture->mipLevels) + 1);
    FUZZ_CHECK(offsets.front() == 0);
    for (size_t i = 1; i < offsets.size(); ++i) FUZZ_CHECK(offsets[i] > offsets[i - 1]);
    FUZZ_CHECK(static_cast<uint64_t>(offsets.back()) <= texture->data.size());

    const compute::PixelStorage storage =
        texture->type == TEXTURE_TYPE_BC6H ? compute::PixelStorage::BC6 : compute::PixelStorage::BC7;
    compute::float4 texels[16];
    const size_t blocks = std::min<size_t>(texture->data.size() / 16, 4096);
    for (size_t b = 0; b < blocks; ++b)
        compute::decode_block(storage, reinterpret_cast<const std::byte *>(texture->data.data()) + 16 * b, texels);
    return true;
}

} // namespace orvane::fuzz
