#pragma once
// The ".kstx" texture cache file: a 32-byte little-endian header followed by
// the block-compressed levels of one texture, level 0 first. The header
// carries the XXH3-64 hash of the source file's bytes, seeded with the
// version of the blocks' encoding (kEncodingVersion), so a cache file made
// from another version of the source, or by an encoder whose blocks read
// differently, is recognized and replaced.
// Level offsets are not stored; the reader rebuilds them from the type and
// the resolution. Bytes after the data are ignored.
//
// Texture::LoadCompressionFile and Texture::SaveCompressionFile read and
// write these files; this header holds the record and the source hash.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

namespace orvane::texture_cache {

constexpr int32_t kMagic0 = 91;
constexpr int32_t kMagic1 = 107;

// Seed of the source hash. Files hashed with seed 0 hold BC6H blocks of
// float textures whose alpha was not 1 (which BC6H reads as 1) and BC7
// blocks that could read an alpha of 0 as 1/255; their hash no longer
// matches, so they are decoded and written again.
constexpr uint64_t kEncodingVersion = 2;

struct CacheFileHeader {
    int32_t magic0 = kMagic0;
    int32_t magic1 = kMagic1;
    uint64_t sourceHash = 0;
    uint32_t type = 0;     // TEXTURE_TYPE of the data
    uint32_t width = 0;    // level 0
    uint32_t height = 0;
    uint32_t dataSize = 0; // bytes of all levels
};
static_assert(sizeof(CacheFileHeader) == 32);
// Written as its memory image: no padding, so no stray memory in cache files.
static_assert(std::has_unique_object_representations_v<CacheFileHeader>);

// XXH3-64 (seed kEncodingVersion, default secret) of the file's bytes,
// streamed through one 1 MiB buffer. Throws std::runtime_error "Cannot open
// file: " + path when the file cannot be opened, and on a read error.
uint64_t SourceHash(const std::string &path);

// SourceHash, or nothing when the file cannot be read.
std::optional<uint64_t> TrySourceHash(const std::string &path);

} // namespace orvane::texture_cache
