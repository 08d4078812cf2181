#include "HdKsTextureFile.h"

#include "Internal/Logger.h"
#include "Scene/Scene.h"

#include <pxr/imaging/hio/image.h>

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

} // namespace

HdKsTextureFile InspectTextureFile(const std::string &path, const std::string &prim) {
    HdKsTextureFile facts;
    // A UDIM name stands for tiles that the core finds itself.
    if (path.find("UDIM") != std::string::npos || path.find("udim") != std::string::npos) return facts;
    const std::string file = orvane::Scene::ResolveAssetPath(path);
    if (!std::ifstream(file, std::ios::binary).good()) {
        orvane::logger::warning("HdOrvane: the texture file \"{}\" of {} cannot be read; the texture gives its "
                                "fallback",
                                file, prim);
        return facts;
    }
    facts.readable = true;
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
