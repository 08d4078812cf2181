#pragma once
// The texture step of a full rebuild and the upload of one texture into the
// texture bindless array.
//
// The build uploads only the textures that materials (their shader graphs and
// attached displacement graphs) and lights name, UDIM names expanded into the
// tiles the scene holds, each once, in the order first met: materials in
// name order, then lights in name order. Each is charged against the
// rebuild's memory budget with all its mip levels; one that does not fit is
// named in the BuildResult and skipped. Slots are handed out in upload order
// from the lowest free slot, so without other users of the array they are
// 0, 1, 2, ...
//
// Writes DeviceTextures::textureSlots, textureImages and the bindings of
// textureBindless. Entries that the volume rebuild made for dense volume
// textures (names that are keys of denseVolumes) are kept with their slots;
// every other entry is rebuilt from empty.

#include "Internal/Records/DeviceTextures.h" // NextTextureSlot
#include "RenderCore/Internal/DeviceBuild/ResourceImportance.h"
#include "Internal/Utility/UdimTiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::compute {
class Device;
class Stream;
} // namespace orvane::compute

namespace orvane {

class DeviceResource;
class Scene;
class Texture;
struct BuildResult;

// Appends the tile names of a UDIM name, tiles 1001 to 1990 in ascending
// order (the range the texture build loads), for which the scene holds a
// texture.
void FindTextureTiles(const Scene &scene, const std::string &name, std::vector<std::string> &names);


// Uploads one texture as a device image and binds it, with anisotropic
// filtering and edge addressing, at NextTextureSlot under its path (the
// binding takes effect with the next textureBindless update). Nothing happens
// for an invalid texture, the placeholder type 1023, a path that already has
// an image, or a texture whose bytes do not hold the level to upload (logged).
// The image starts at level `lod` of the texture (its last level when `lod`
// is past it; logged when it is not 0): with `allLevels` it holds every level
// from there on, otherwise that one level. The "fallback" backend always
// takes the one-level form.
void UploadTextureIntoBindless(compute::Device &device, compute::Stream &stream, DeviceResource *resource,
                               const Texture *texture, uint32_t lod, bool allLevels);

// The texture step. Light-only textures (purpose exactly 4) larger than 2048
// on a side get the level ceil(log2(side / 2048)) in `resourceLOD`; the level
// of every other texture is its `resourceLOD` entry (0 when absent); the
// image holds that level and every smaller one, among which texture lookups
// choose by their footprint. Records the bindless update and waits for the
// stream.
void BuildTextures(Scene &scene, DeviceResource &resource, compute::Device &device, compute::Stream &stream,
                   BuildResult *result, ResourceLOD &resourceLOD);

} // namespace orvane
