#pragma once
// The host-side image asset: one picture with its mip levels, held as raw
// bytes in one of a few pixel types, ready for upload into the device's
// bindless texture array. Textures are made only by the static loaders below
// (image files through pixkit, Ptex atlases, IES profiles, ".kstx" cache
// files, raw bytes from scene files; images and profiles also from the
// contents of a file held in memory); the scene owns them through shared
// pointers.
//
// Layout of `data`: level i is `resolution` halved i times (integer halving)
// in both directions, each level directly after the previous one.
// Uncompressed levels are rows of pixels without padding; block-compressed
// levels are rows of 4 x 4 blocks of 16 bytes. `mipOffsets` holds
// `mipLevels` + 1 byte offsets into `data`, one per level.

#include "Scene/Textures/TextureBytes.h"

#include <orvane/compute/Vector.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

// Pixel types of a texture. 0 to 3 are reserved for further block formats
// (nothing produces them); 1023 is "no pixel type", also the placeholder of a
// failed load. Values are stored in scene and cache files: keep them stable.
enum TEXTURE_TYPE : uint32_t {
    TEXTURE_TYPE_BC6H = 4,    // HDR color blocks, made from TEXTURE_TYPE_RGBA32F
    TEXTURE_TYPE_BC7 = 5,     // blocks made from TEXTURE_TYPE_RGBA8
    TEXTURE_TYPE_R8 = 6,      // 8-bit unsigned normalized, 1 channel
    TEXTURE_TYPE_RG8 = 7,
    TEXTURE_TYPE_RGBA8 = 8,
    TEXTURE_TYPE_R16F = 9,    // half floats
    TEXTURE_TYPE_RG16F = 10,
    TEXTURE_TYPE_RGBA16F = 11,
    TEXTURE_TYPE_R32F = 12,   // floats
    TEXTURE_TYPE_RG32F = 13,
    TEXTURE_TYPE_RGBA32F = 14,
    TEXTURE_TYPE_NONE = 1023,
};

class Texture {
public:
    // ---- loaders; each returns a new texture the caller owns ----

    // Loads one texture file. ".ies" profiles become a 256 x 128 float angular
    // map; ".ptx"/".ptex" files a float atlas (falling back to the image
    // loader when no atlas can be made); every other file is decoded by
    // pixkit. With `compress` the ".kstx" cache file at `cachePath` (or, when
    // that is empty, the one beside the source, see DefaultCachePath) is used
    // when current, and written after block compression otherwise. Never
    // null: a file that cannot be read gives the placeholder (valid false).
    // With `contents` the source is those bytes, decoded as the file would
    // be (`path` only names them); they have no file to hash or to keep a
    // cache file beside, so with `compress` they are compressed in memory
    // and no cache file is read or written. A Ptex file is not read from
    // memory.
    static std::unique_ptr<Texture> LoadTexture(std::string path, bool compress, uint32_t resolutionLimit,
                                                const std::string &cachePath,
                                                const TextureBytes *contents = nullptr);

    // The texture stored in a cache file, or null when the file is missing,
    // damaged, or was made from another version of the source (its stored
    // hash differs from the hash of `sourcePath`, or the source cannot be read).
    static std::unique_ptr<Texture> LoadCompressionFile(const std::string &sourcePath, const std::string &cacheFile);

    // Builds the levels of `texture` when it has none, block-compresses it in
    // place and, when that succeeded, writes the cache file for `sourcePath`
    // (none for an empty `cacheFile`).
    // Sides that are not multiples of 4 are refused with a message on
    // standard output and leave the texture unchanged. Writing goes through a
    // temporary file in the same folder, renamed into place when complete.
    static void SaveCompressionFile(const std::string &sourcePath, Texture &texture, const std::string &cacheFile);

    // The cache file named after `path` with its extension replaced by
    // ".kstx", when `useCache` is set and that file is current; the
    // placeholder otherwise. They never decode the source.
    static std::unique_ptr<Texture> LoadHDRTexture(std::string path, bool useCache);
    static std::unique_ptr<Texture> LoadLDRTexture(std::string path, bool useCache);

    // A texture holding a copy of `count` bytes. With `levels` above 0 the
    // bytes must hold the whole chain; the level offsets are rebuilt from the
    // type and the resolution (block formats: ceil(w/4) * ceil(h/4) blocks).
    // Fewer bytes than the levels need keep the levels that fit.
    static std::unique_ptr<Texture> CreateFromData(std::string name, const void *bytes, size_t count,
                                                   uint32_t width, uint32_t height, uint32_t levels,
                                                   TEXTURE_TYPE type, bool valid);

    // The 4 x 4 placeholder of a failed load: type 1023, 64 zero bytes, no
    // levels, valid false.
    static std::unique_ptr<Texture> CreatePlaceholder(std::string path);

    // The cache file used beside a source file when no cache path is given:
    // "." + stem + "_" + extension without its dot (letter case kept) +
    // ".kstx" in the source's folder (/tex/WOOD.PNG gives /tex/.WOOD_PNG.kstx).
    static std::string DefaultCachePath(const std::string &sourcePath);

    // ---- operations ----

    // Converts type 8 (to BC7) and type 14 (to BC6H) in place, level after
    // level while both sides of a level are multiples of 4; the chain is cut
    // before the first level that is not. All or nothing: when the device
    // compresses no bytes for some level the texture is left as it was.
    void ToCompression();

    // Builds the uncompressed level chain in place (-1: as many levels as the
    // chain rule allows). Nothing happens for block-compressed types or when
    // levels exist. Defined with the device services in
    // Scene/Textures/TextureMipmaps.cpp.
    void GenerateMipmaps(int levels);

    // Types 4 and 9 to 14.
    bool IsHDR() const noexcept;
    int32_t MipmapLevel() const noexcept { return mipLevels; }
    // Byte offset of a level inside `data`; 0 for a level past the last entry.
    int64_t MipmapOffset(unsigned level) const noexcept {
        return level < mipOffsets.size() ? mipOffsets[level] : 0;
    }
    const uint8_t *Data() const noexcept { return data.data(); }
    uint64_t SizeInBytes() const noexcept { return data.size(); }

    // ---- fields, in their stored order ----
    TEXTURE_TYPE type = TEXTURE_TYPE_NONE;
    compute::uint2 resolution{0u, 0u}; // width, height of level 0
    std::string path;                  // the scene replaces it with the logical path
    bool valid = true;                 // false only for the placeholder of a failed load
    int32_t mipLevels = 0;             // levels after level 0
    // Byte offset of each level inside `data`. 64-bit: a 16384 x 16384 float
    // RGBA level 0 alone is 4 GiB.
    std::vector<int64_t> mipOffsets{0};
    std::vector<uint8_t> data;

private:
    Texture() = default;
};

} // namespace orvane
