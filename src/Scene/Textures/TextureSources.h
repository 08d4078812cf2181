#pragma once
// Conversions of decoded sources into textures that Texture::LoadTexture
// uses and that are worth checking on their own.

#include "Scene/Textures/Texture.h"

#include <pixkit/Ptex.h>

#include <memory>
#include <string>

namespace orvane {

// A float texture holding a Ptex atlas: type 12, 13 or 14 for 1, 2 or 4
// channels; any other channel count is widened or cut to RGBA (alpha 1).
// Null when the atlas is empty or its pixels do not hold width x height x
// channels floats.
std::unique_ptr<Texture> TextureFromPtexAtlas(const std::string &path, const image::PtexAtlasData &atlas);

} // namespace orvane
