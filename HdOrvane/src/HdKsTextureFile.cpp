#include "HdKsTextureFile.h"

#include "Internal/Logger.h"
#include "Internal/Utility/UdimTiles.h"
#include "Scene/Scene.h"
#include "Scene/ShaderGraph/NodeGraph.h"
#include "Scene/Textures/TextureBytes.h"

#include <pixkit/Image.h>

#include <pxr/imaging/hio/image.h>
#include <pxr/usd/ar/asset.h>
#include <pxr/usd/ar/packageUtils.h>
#include <pxr/usd/ar/resolvedPath.h>
#include <pxr/usd/ar/resolver.h>

#include <exception>
#include <fstream>
#include <unordered_map>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

std::optional<std::string> WrapName(const HioImageSharedPtr &image, HioAddressDimension dimension) {
    HioAddressMode mode;
    if (!image->GetSamplerMetadata(dimension, &mode)) return std::nullopt;
    switch (mode) {
    case HioAddressModeRepeat: return std::string("repeat");
    case HioAddressModeMirrorRepeat: return std::string("mirror");
    case HioAddressModeClampToBorderColor: return std::string("black");
    // Mirrored once, then clamped: the clamp is what a lookup outside
    // [0, 1] mostly sees.
    case HioAddressModeClampToEdge:
    case HioAddressModeMirrorClampToEdge: return std::string("clamp");
    }
    return std::nullopt;
}

// The core's name of a colour space that metadata names, or empty.
std::string MetadataColorSpace(const std::string &name) {
    static const std::unordered_map<std::string, std::string> names{
        {"raw", "raw"},           {"Raw", "raw"},           {"data", "raw"},
        {"sRGB", "sRGB"},         {"srgb", "sRGB"},         {"srgb_texture", "sRGB"},
        {"srgb_rec709_scene", "sRGB"}, {"linear", "linear"}, {"Linear", "linear"},
        {"lin_rec709", "linear"}, {"lin_srgb", "linear"},   {"lin_rec709_scene", "linear"},
        {"ACEScg", "ACEScg"},     {"acescg", "ACEScg"},     {"lin_ap1", "ACEScg"},
        {"lin_ap1_scene", "ACEScg"},
    };
    const auto it = names.find(name);
    return it == names.end() ? std::string() : it->second;
}

// USD's reading of an "auto" colour space, for a package member's image:
// 8-bit images of three or four channels are sRGB, the rest raw; unknown
// when the member holds no image the core can read. (Its metadata's wrap
// modes are not read: "useMetadata" reads it as a file without them.)
std::optional<bool> PackagedImageIsSrgb(const std::string &path) {
    const std::shared_ptr<const orvane::TextureBytes> contents = ReadPackagedAsset(path);
    if (!contents) return std::nullopt;
    orvane::image::ImageLayout layout;
    if (!orvane::image::ReadImageLayout(
            path, orvane::image::ImageBytes{contents->bytes.data(), contents->bytes.size(), contents->fileName},
            layout))
        return std::nullopt;
    return layout.bytesPerChannel == 1 && (layout.fileChannels == 3 || layout.fileChannels == 4);
}

} // namespace

HdKsTextureFile InspectTextureFile(const std::string &path, const std::string &prim) {
    HdKsTextureFile facts;
    // A UDIM name (one with a tile token) stands for tiles that the core
    // finds itself: asked here as it will be asked.
    if (orvane::UdimTileName(path, 1001u) != path) {
        try {
            facts.readable = !orvane::Scene::TexturePaths(path).empty();
        } catch (const std::exception &e) {
            orvane::logger::warning("HdOrvane: the tiles of the UDIM texture \"{}\" of {} cannot be listed ({}); "
                                    "the texture gives its fallback",
                                    path, prim, e.what());
            return facts;
        }
        if (!facts.readable)
            orvane::logger::warning("HdOrvane: no tile (1001 to 1990) of the UDIM texture \"{}\" of {} is found; "
                                    "the texture gives its fallback",
                                    path, prim);
        return facts;
    }
    const bool packaged = IsPackagedAsset(path);
    const std::string file = packaged ? path : orvane::Scene::ResolveAssetPath(path);
    const bool opens = packaged ? ArGetResolver().OpenAsset(ArResolvedPath(file)) != nullptr
                                : std::ifstream(file, std::ios::binary).good();
    if (!opens) {
        orvane::logger::warning("HdOrvane: the texture file \"{}\" of {} cannot be read; the texture gives its "
                                "fallback",
                                file, prim);
        return facts;
    }
    facts.readable = true;
    // USD's readers read some formats from files only (EXR among them, with
    // errors on the console): a member of a package takes their rule from
    // its own header, as its file would.
    if (packaged) {
        facts.srgb = PackagedImageIsSrgb(file);
        return facts;
    }
    if (!HioImage::IsSupportedImageFile(file)) return facts;
    const HioImageSharedPtr image =
        HioImage::OpenForReading(file, 0, 0, HioImage::SourceColorSpace::Auto, /*suppressErrors=*/true);
    if (!image) return facts;
    facts.srgb = image->IsColorSpaceSRGB();
    facts.wrapU = WrapName(image, HioAddressDimensionU);
    facts.wrapV = WrapName(image, HioAddressDimensionV);
    return facts;
}

std::string TextureColorSpace(const std::string &sourceColorSpace, const std::string &metadata,
                              const HdKsTextureFile &file) {
    if (!sourceColorSpace.empty() && sourceColorSpace != "auto") return sourceColorSpace;
    if (const std::string named = MetadataColorSpace(metadata); !named.empty()) return named;
    if (!file.srgb) return {};
    return *file.srgb ? "sRGB" : "raw";
}

bool IsPackagedAsset(const std::string &path) { return ArIsPackageRelativePath(path); }

std::shared_ptr<const orvane::TextureBytes> ReadPackagedAsset(const std::string &path) {
    if (!IsPackagedAsset(path)) return nullptr;
    const std::shared_ptr<ArAsset> asset = ArGetResolver().OpenAsset(ArResolvedPath(path));
    if (!asset) return nullptr;
    const std::shared_ptr<const char> buffer = asset->GetBuffer();
    if (!buffer) return nullptr;
    auto contents = std::make_shared<orvane::TextureBytes>();
    // The member's own name, innermost of nested packages: its extension
    // names the format.
    contents->fileName = ArSplitPackageRelativePathInner(path).second;
    const auto *bytes = reinterpret_cast<const uint8_t *>(buffer.get());
    contents->bytes.assign(bytes, bytes + asset->GetSize());
    return contents;
}

void ProvidePackagedTextures(orvane::Scene *scene, const orvane::NodeGraph &graph) {
    if (!scene) return;
    std::vector<std::string> paths;
    graph.GetTextureList(paths);
    for (const std::string &path : paths) {
        if (!IsPackagedAsset(path) || scene->TextureContents(path)) continue;
        if (std::shared_ptr<const orvane::TextureBytes> contents = ReadPackagedAsset(path))
            scene->AddTextureContents(path, std::move(contents));
    }
}
