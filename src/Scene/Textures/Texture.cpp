#include "Scene/Textures/Texture.h"

#include "Internal/Logger.h"
#include "Internal/Utility/FileUtils.h"
#include "Scene/Textures/TextureCompression.h"
#include "Scene/Textures/IESProfile.h"
#include "Scene/Textures/TextureLayout.h"
#include "Scene/Textures/TextureSources.h"

#include <pixkit/Error.h>
#include <pixkit/Image.h>
#include <pixkit/Ptex.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>

namespace orvane {

namespace {

// Everything up to and including the last '/' or '\\' and the rest.
std::pair<std::string, std::string> SplitFileName(const std::string &path) {
    const size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) return {std::string{}, path};
    return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

std::string LowerCaseExtension(const std::string &path) {
    std::string ext = std::filesystem::path(SplitFileName(path).second).extension().string();
    for (char &c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// The pixel type of an image of `channels` channels of `bytes` bytes each;
// TEXTURE_TYPE_NONE for any other combination.
TEXTURE_TYPE ImageTextureType(uint32_t bytes, uint32_t channels) {
    const int c = channels == 1u ? 0 : channels == 2u ? 1 : channels == 4u ? 2 : -1;
    if (c < 0) return TEXTURE_TYPE_NONE;
    switch (bytes) {
        case 1u: return static_cast<TEXTURE_TYPE>(TEXTURE_TYPE_R8 + c);
        case 2u: return static_cast<TEXTURE_TYPE>(TEXTURE_TYPE_R16F + c);
        case 4u: return static_cast<TEXTURE_TYPE>(TEXTURE_TYPE_R32F + c);
        default: return TEXTURE_TYPE_NONE;
    }
}

// Whether every pixel of the first `pixels` float RGBA pixels of `data` has
// an alpha of 1 (the levels built from them then have too).
bool OpaqueFloatAlpha(const std::vector<uint8_t> &data, uint64_t pixels) {
    if (data.size() / (4u * sizeof(float)) < pixels) return false;
    for (uint64_t i = 0; i < pixels; ++i) {
        float alpha;
        std::memcpy(&alpha, data.data() + (i * 4u + 3u) * sizeof(float), sizeof(float));
        if (alpha != 1.0f) return false;
    }
    return true;
}

// The Ptex loader's trace, at the logger's debug level.
void PtexLine(const std::string &line) { logger::debug("[ptex_load] {}", line); }

} // namespace

// ---- small operations --------------------------------------------------------

bool Texture::IsHDR() const noexcept {
    return type == TEXTURE_TYPE_BC6H || (type >= TEXTURE_TYPE_R16F && type <= TEXTURE_TYPE_RGBA32F);
}

std::string Texture::DefaultCachePath(const std::string &sourcePath) {
    const auto [folder, fileName] = SplitFileName(sourcePath);
    const std::filesystem::path name{fileName};
    std::string ext = name.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    return folder + "." + name.stem().string() + "_" + ext + ".kstx";
}

std::unique_ptr<Texture> Texture::CreatePlaceholder(std::string path) {
    std::unique_ptr<Texture> texture{new Texture};
    texture->valid = false;
    texture->path = std::move(path);
    texture->resolution = compute::uint2{4u, 4u};
    texture->data.assign(64u, 0u);
    return texture;
}

std::unique_ptr<Texture> Texture::CreateFromData(std::string name, const void *bytes, size_t count, uint32_t width,
                                                 uint32_t height, uint32_t levels, TEXTURE_TYPE type, bool valid) {
    std::unique_ptr<Texture> texture{new Texture};
    texture->path = std::move(name);
    texture->type = type;
    texture->resolution = compute::uint2{width, height};
    texture->valid = valid;
    if (bytes != nullptr && count > 0u) {
        const auto *p = static_cast<const uint8_t *>(bytes);
        texture->data.assign(p, p + count);
    }
    if (levels > 0u) {
        // Scene files store all levels back to back but not their offsets;
        // the upload reads one offset per level, so rebuild them.
        std::vector<int64_t> offsets =
            texture_layout::LevelOffsets(type, width, height, texture->data.size(), levels, false);
        if (offsets.size() != levels + 1u)
            logger::warning("texture '{}': {} bytes hold {} of {} mip levels", texture->path, count,
                            offsets.empty() ? 0u : offsets.size() - 1u, levels);
        if (offsets.empty()) offsets.push_back(0);
        texture->mipLevels = static_cast<int32_t>(offsets.size()) - 1;
        texture->mipOffsets = std::move(offsets);
    }
    return texture;
}

std::unique_ptr<Texture> TextureFromPtexAtlas(const std::string &path, const image::PtexAtlasData &atlas) {
    const uint64_t texels = uint64_t{atlas.width} * atlas.height;
    if (texels == 0u || atlas.channels == 0u || atlas.pixels.size() != texels * atlas.channels * sizeof(float))
        return nullptr;
    if (atlas.channels == 1u || atlas.channels == 2u || atlas.channels == 4u) {
        const TEXTURE_TYPE type = atlas.channels == 1u ? TEXTURE_TYPE_R32F
                                  : atlas.channels == 2u ? TEXTURE_TYPE_RG32F
                                                         : TEXTURE_TYPE_RGBA32F;
        return Texture::CreateFromData(path, atlas.pixels.data(), atlas.pixels.size(), atlas.width, atlas.height, 0u,
                                       type, true);
    }
    // Any other channel count is held as float RGBA: the first four channels,
    // a missing alpha of 1. (Taking the bytes as they are would not fill the
    // 16 bytes per pixel that the type promises.)
    std::vector<float> rgba(texels * 4u, 0.0f);
    const auto *src = reinterpret_cast<const float *>(atlas.pixels.data());
    const uint32_t kept = std::min(atlas.channels, 4u);
    for (uint64_t i = 0; i < texels; ++i) {
        float *dst = &rgba[i * 4u];
        dst[3] = 1.0f;
        std::memcpy(dst, src + i * atlas.channels, kept * sizeof(float));
    }
    return Texture::CreateFromData(path, rgba.data(), rgba.size() * sizeof(float), atlas.width, atlas.height, 0u,
                                   TEXTURE_TYPE_RGBA32F, true);
}

// ---- conversion to block formats ----------------------------------------------

void Texture::ToCompression() {
    if (type != TEXTURE_TYPE_RGBA8 && type != TEXTURE_TYPE_RGBA32F) return;
    const bool hdr = IsHDR();
    const uint64_t bpp = texture_layout::PixelBytes(type);
    // Level 0 must itself be made of whole blocks; otherwise there is nothing
    // to convert and the texture stays as it is.
    if (resolution.x == 0u || resolution.y == 0u || resolution.x % 4u != 0u || resolution.y % 4u != 0u) return;
    // BC6H blocks hold colour alone and read an alpha of 1: a float texture
    // whose alpha is anything else keeps its pixels.
    if (hdr && !OpaqueFloatAlpha(data, uint64_t{resolution.x} * resolution.y)) return;

    // The compressed levels go to a buffer of their own (at most a quarter of
    // the source) so the texture keeps its pixels until every level has
    // succeeded: a conversion that fails halfway leaves it usable.
    std::vector<uint8_t> compressed;
    std::vector<int64_t> offsets;
    std::vector<uint8_t> blocks;
    uint64_t read = 0u;
    compute::uint2 size = resolution;
    for (int32_t level = 0; level <= mipLevels; ++level) {
        if (size.x % 4u != 0u || size.y % 4u != 0u || size.x == 0u || size.y == 0u) break;
        const uint64_t bytes = uint64_t{size.x} * size.y * bpp;
        if (bytes > data.size() || read > data.size() - bytes) return; // damaged chain: leave it
        Compress(hdr, blocks, reinterpret_cast<const char *>(data.data() + read), size);
        if (blocks.empty()) return;
        offsets.push_back(static_cast<int64_t>(compressed.size()));
        compressed.insert(compressed.end(), blocks.begin(), blocks.end());
        read += bytes;
        size = compute::uint2{size.x / 2u, size.y / 2u};
    }
    compressed.shrink_to_fit();
    data = std::move(compressed);
    mipLevels = static_cast<int32_t>(offsets.size()) - 1;
    mipOffsets = std::move(offsets);
    type = hdr ? TEXTURE_TYPE_BC6H : TEXTURE_TYPE_BC7;
}

// ---- loaders -----------------------------------------------------------------------

std::unique_ptr<Texture> Texture::LoadTexture(std::string path, bool compress, uint32_t resolutionLimit,
                                              const std::string &cachePath, const TextureBytes *contents) {
    const std::string ext = LowerCaseExtension(contents ? contents->fileName : path);

    if (ext == ".ies") {
        const IESProfile profile =
            contents ? ParseIESText(std::string(contents->bytes.begin(), contents->bytes.end()), path)
                     : ParseIESFile(path);
        const std::vector<float> texels = GenerateIESTexture(profile, kIESTextureWidth, kIESTextureHeight);
        const size_t bytes = (texels.size() * sizeof(float)) / 4u * 4u;
        auto texture = CreateFromData(path, texels.data(), bytes, kIESTextureWidth, kIESTextureHeight, 0u,
                                      TEXTURE_TYPE_R32F, true);
        texture->GenerateMipmaps(-1);
        return texture;
    }

    if (!contents && (ext == ".ptx" || ext == ".ptex")) {
        PtexLine("opening " + path);
        image::PtexAtlasData atlas;
        std::unique_ptr<Texture> texture;
        if (image::LoadPtexAtlas(path, atlas, 2u)) {
            PtexLine("atlas ready: " + std::to_string(atlas.width) + "x" + std::to_string(atlas.height) +
                     " ch=" + std::to_string(atlas.channels) + " bytes=" + std::to_string(atlas.pixels.size()));
            PtexLine("calling CreateFromData...");
            texture = TextureFromPtexAtlas(path, atlas);
        }
        if (texture) {
            PtexLine("CreateFromData done, returning texture");
            return texture;
        }
        PtexLine("LoadPtexAtlas FAILED for " + path);
        // The reason reaches the log whatever its level; the texture then
        // takes the ordinary image path (and its placeholder).
        logger::warning("{}", image::LastError());
    }

    std::string cacheFile;
    if (compress && !contents) {
        cacheFile = cachePath.empty() ? DefaultCachePath(path) : cachePath;
        if (utility::FileExists(cacheFile)) {
            if (auto cached = LoadCompressionFile(path, cacheFile)) {
                cached->path = path;
                return cached;
            }
        } else {
            logger::message("cannot find cached kstx from path {}. trying to load original file and cache", path);
        }
    }

    image::RawImageData image;
    uint32_t channels = 1u, bytesPerChannel = 1u;
    // A file that cannot be read is said once per load, whoever asked for it:
    // the nodes that read it show their fallback instead.
    const bool read =
        contents ? image::LoadImage(path, image::ImageBytes{contents->bytes.data(), contents->bytes.size(),
                                                            contents->fileName},
                                    compress, image, channels, bytesPerChannel, resolutionLimit)
                 : image::LoadImage(path, compress, image, channels, bytesPerChannel, resolutionLimit);
    if (!read) {
        logger::warning("{}; the texture nodes that read it give their fallback", image::LastError());
        return CreatePlaceholder(std::move(path));
    }
    const TEXTURE_TYPE type = ImageTextureType(bytesPerChannel, channels);
    const uint64_t expected = uint64_t{image.width} * image.height * channels * bytesPerChannel;
    // A pixel layout no texture type describes cannot be uploaded: treat it
    // like an unreadable file.
    if (type == TEXTURE_TYPE_NONE || expected == 0u || image.pixels.size() != expected) {
        logger::warning("cannot read image '{}': {} channels of {} bytes in {} bytes of pixels fit no texture type; "
                        "the texture nodes that read it give their fallback",
                        path, channels, bytesPerChannel, image.pixels.size());
        return CreatePlaceholder(std::move(path));
    }

    std::unique_ptr<Texture> texture{new Texture};
    texture->path = path;
    texture->resolution = compute::uint2{image.width, image.height};
    texture->type = type;
    texture->data = std::move(image.pixels);
    if (compress) SaveCompressionFile(path, *texture, cacheFile);
    if (texture->mipLevels == 0) texture->GenerateMipmaps(-1);
    return texture;
}

namespace {

std::mutex &CachedTextureMutex() {
    static std::mutex m;
    return m;
}

std::unique_ptr<Texture> LoadCachedTexture(std::string path, bool useCache) {
    std::lock_guard lock{CachedTextureMutex()};
    if (useCache) {
        const std::string cacheFile = std::filesystem::path(path).replace_extension(".kstx").string();
        if (utility::FileExists(cacheFile)) {
            if (auto texture = Texture::LoadCompressionFile(path, cacheFile)) {
                texture->path = path;
                return texture;
            }
        }
    }
    return Texture::CreatePlaceholder(std::move(path));
}

} // namespace

std::unique_ptr<Texture> Texture::LoadHDRTexture(std::string path, bool useCache) {
    return LoadCachedTexture(std::move(path), useCache);
}

std::unique_ptr<Texture> Texture::LoadLDRTexture(std::string path, bool useCache) {
    return LoadCachedTexture(std::move(path), useCache);
}

} // namespace orvane
