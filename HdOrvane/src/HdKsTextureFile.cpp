#include "HdKsTextureFile.h"

#include "Internal/Logger.h"
#include "Scene/Scene.h"

#include <pxr/imaging/hio/image.h>

#include <fstream>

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

std::string TextureColorSpace(const std::string &stageChoice, const HdKsTextureFile &file) {
    if (!stageChoice.empty() && stageChoice != "auto") return stageChoice;
    if (!file.srgb) return {};
    return *file.srgb ? "sRGB" : "raw";
}
