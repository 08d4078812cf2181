#pragma once
// Material baking for neural materials. A material counts as baked when its
// bake file "<bake folder>mat_<hash>.ksmat" exists (only its existence is
// consulted). A material that is not baked and whose graph holds a
// "composite_noise" or "cell_noise" node is baked over the first mesh that
// uses it: the bake kernel (NeuralMaterialBakeKernel.h) samples
// BakeContext::samplesPerMesh random points of the mesh's surface, fills the
// material's closure at each and converts it into decoder parameters; the
// samples are read back and written as the bake file
// (NeuralMaterialBakeFile.h for its format), in the mesh's object space.
// Other meshes that use the material are not baked: one bake file per
// material.
//
// The bake never touches process-wide shader settings: its settings travel
// in the BakeContext, so render cores compiling on other threads meanwhile
// see their own settings.

#include "Integrator/Internal/MaterialHandler/NeuralMaterialBakeFile.h"
#include "Scene/ShaderGraph/ShaderSettings.h"

#include <cstdint>
#include <memory>
#include <string>

namespace orvane {
class DeviceResource;
class Material;
namespace compute {
class Device;
}
} // namespace orvane

namespace bake {

// A pair of integers, the key of a coordinate set (no operation fills one).
struct Coord {
    uint32_t first = 0;
    uint32_t second = 0;
    Coord(uint32_t a, uint32_t b) : first{a}, second{b} {}
    bool operator==(const Coord &o) const { return first == o.first && second == o.second; }
};

// FNV-1a 64 of each integer's four little-endian bytes, combined as
// a ^ (b + 0x9e3779b9 + (a << 6) + (a >> 2)).
struct CoordHash {
    uint64_t operator()(const Coord &c) const noexcept;
};

// Samples of a mesh's bake unless the settings say otherwise: one per texel
// of a latent pyramid's finest level.
inline constexpr uint32_t kDefaultBakeSamples = 65536;

// What one bake run uses, passed explicitly instead of swapping the
// process-wide shader settings: the settings its plans are compiled with (a
// copy of the render's, with "jit" on), the bake folder (ending with a
// separator; empty: nothing is baked) and the samples of each baked mesh
// (1 to kMaxBakeSamples).
struct BakeContext {
    orvane::ShaderSettings settings;
    std::string bakeFolder;
    uint32_t samplesPerMesh = kDefaultBakeSamples;
};
// The context of a run with the current settings. An empty `bakeFolder`
// stands for the per-user private folder "neural_bake" of the cache folder
// (utility::GetTempSubdirectory), never the working folder; when that cannot
// be had, the reason is logged as an error and the folder stays empty. A
// sample count outside 1 to kMaxBakeSamples is brought inside with a
// warning.
BakeContext MakeBakeContext(const orvane::ShaderSettings &current, std::string bakeFolder,
                            uint32_t samplesPerMesh = kDefaultBakeSamples);

// "<folder>mat_<hash>.ksmat".
std::string BakeFilePath(const std::string &folder, uint64_t hash);

// Bakes every material of the resource's table, in table order; with no
// bake folder, logs an error and bakes nothing.
void BakeMaterials(orvane::compute::Device &device, const orvane::DeviceResource *resource,
                   const BakeContext &context);
// Bakes the material at `index` of the resource's table; an index outside
// the table or an entry that is not a graph material instance is skipped
// with a warning. Logs "finish baking for material {}, hash={}" unless the
// bake file exists or the 3-D bake failed (its error is the one line then).
void BakeMaterial(orvane::compute::Device &device, const orvane::DeviceResource *resource, uint32_t index,
                  const BakeContext &context);
// Bakes `material` over mesh `meshId` of the resource into the bake file
// `path` (see above). False, with an error or a warning logged and no file
// written, when the mesh has no usable device data, the material's closure
// cannot be compiled or the file cannot be written.
bool Bake3DMaterial(uint64_t hash, const std::string &path, orvane::compute::Device &device,
                    const orvane::DeviceResource *resource, const std::shared_ptr<const orvane::Material> &material,
                    const std::string &meshId, const BakeContext &context);
// The UV-space bake: does nothing.
void BakeUVMaterial(uint64_t hash, const std::string &path, orvane::compute::Device &device,
                    const orvane::DeviceResource *resource, const std::shared_ptr<const orvane::Material> &material);

} // namespace bake
