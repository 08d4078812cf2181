#include "Scene/Textures/TextureCacheFile.h"

#include "Internal/Logger.h"
#include "Scene/Textures/Texture.h"
#include "Scene/Textures/TextureLayout.h"

#include <pixkit/TemporaryFile.h>

// Header-only use of xxHash: the streaming XXH3 functions are compiled into
// this file, so the library needs no link against libxxhash.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>


static_assert(std::endian::native == std::endian::little, "cache files are written as in-memory images");

namespace orvane::texture_cache {

uint64_t SourceHash(const std::string &path) {
    std::ifstream file{path, std::ios::binary};
    if (!file) throw std::runtime_error("Cannot open file: " + path);
    struct StateDeleter {
        void operator()(XXH3_state_t *s) const noexcept { XXH3_freeState(s); }
    };
    std::unique_ptr<XXH3_state_t, StateDeleter> state{XXH3_createState()};
    if (!state || XXH3_64bits_reset_withSeed(state.get(), kEncodingVersion) != XXH_OK)
        throw std::runtime_error("Cannot hash file: " + path);
    constexpr size_t kChunk = 1u << 20;
    std::vector<char> buffer(kChunk);
    while (file) {
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize got = file.gcount();
        if (got > 0) XXH3_64bits_update(state.get(), buffer.data(), static_cast<size_t>(got));
    }
    if (file.bad()) throw std::runtime_error("Cannot read file: " + path);
    return XXH3_64bits_digest(state.get());
}

std::optional<uint64_t> TrySourceHash(const std::string &path) {
    try {
        return SourceHash(path);
    } catch (const std::exception &e) {
        logger::message("{}. stop loading cache for {}", e.what(), path);
        return std::nullopt;
    }
}

namespace {

// Writes header and data to the cache's temporary file and renames it into
// place, so readers see either the old file or the complete new one.
bool WriteAtomically(const std::filesystem::path &target, const CacheFileHeader &header,
                     const std::vector<uint8_t> &data) {
    image::TemporaryFile temp(target.string());
    if (!temp.Valid()) return false;
    {
        std::ofstream out{temp.Path(), std::ios::binary | std::ios::trunc};
        if (!out) return false;
        out.write(reinterpret_cast<const char *>(&header), sizeof(header));
        out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
        out.flush();
        if (!out) return false;
    }
    std::string error;
    return temp.Commit(error);
}

} // namespace

} // namespace orvane::texture_cache

namespace orvane {

using texture_cache::CacheFileHeader;

std::unique_ptr<Texture> Texture::LoadCompressionFile(const std::string &sourcePath, const std::string &cacheFile) {
    // What a writer killed mid-write left beside the cache goes first.
    image::RemoveLeftover(cacheFile);
    std::ifstream file{cacheFile, std::ios::binary};
    if (!file) return nullptr;
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    if (end < static_cast<std::streamoff>(sizeof(CacheFileHeader))) return nullptr;
    const uint64_t fileSize = static_cast<uint64_t>(end);
    file.seekg(0, std::ios::beg);

    CacheFileHeader header;
    if (!file.read(reinterpret_cast<char *>(&header), sizeof(header))) return nullptr;
    if (header.magic0 != texture_cache::kMagic0 || header.magic1 != texture_cache::kMagic1) {
        logger::message("header not found. stop loading cache for {}", sourcePath);
        return nullptr;
    }
    const uint64_t dataSize = header.dataSize;
    // The level chain below checks the size exactly; a small texture (a 4 x 4
    // one takes 48 bytes with its levels) is as valid as a large one.
    if (dataSize == 0u || fileSize < dataSize + sizeof(CacheFileHeader) ||
        dataSize < uint64_t{header.width} * header.height)
        return nullptr;
    // Only block-compressed textures are cached; a damaged type or a level
    // chain that does not end exactly at the data size is rejected before
    // any pixel is read.
    const auto type = static_cast<TEXTURE_TYPE>(header.type);
    if (type != TEXTURE_TYPE_BC6H && type != TEXTURE_TYPE_BC7) return nullptr;
    std::vector<int64_t> offsets =
        texture_layout::LevelOffsets(type, header.width, header.height, dataSize, 31u, true);
    if (offsets.empty()) return nullptr;

    const std::optional<uint64_t> hash = texture_cache::TrySourceHash(sourcePath);
    if (!hash) return nullptr;
    if (*hash != header.sourceHash) {
        logger::message("hash doesn't match. stop loading cache for {}", sourcePath);
        return nullptr;
    }

    std::unique_ptr<Texture> texture{new Texture};
    texture->data.resize(dataSize);
    if (!file.read(reinterpret_cast<char *>(texture->data.data()), static_cast<std::streamsize>(dataSize)))
        return nullptr;
    texture->path = cacheFile;
    texture->type = type;
    texture->resolution = compute::uint2{header.width, header.height};
    texture->mipLevels = static_cast<int32_t>(offsets.size()) - 1;
    texture->mipOffsets = std::move(offsets);
    return texture;
}

void Texture::SaveCompressionFile(const std::string &sourcePath, Texture &texture, const std::string &cacheFile) {
    if (texture.resolution.x % 4u != 0u || texture.resolution.y % 4u != 0u) {
        logger::message("{} cannot be compressed due to resolution constraint", cacheFile);
        return;
    }
    if (texture.mipLevels == 0) texture.GenerateMipmaps(-1);
    texture.ToCompression();
    if (texture.type != TEXTURE_TYPE_BC6H && texture.type != TEXTURE_TYPE_BC7) return;
    if (cacheFile.empty() || texture.data.size() > UINT32_MAX) return; // none wanted, or too large to describe

    // The texture stays compressed in memory whatever happens to the file.
    const std::optional<uint64_t> hash = texture_cache::TrySourceHash(sourcePath);
    if (!hash) return;
    CacheFileHeader header;
    header.sourceHash = *hash;
    header.type = texture.type;
    header.width = texture.resolution.x;
    header.height = texture.resolution.y;
    header.dataSize = static_cast<uint32_t>(texture.data.size());
    texture_cache::WriteAtomically(cacheFile, header, texture.data);
}

} // namespace orvane
