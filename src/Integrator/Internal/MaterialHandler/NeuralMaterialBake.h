#pragma once
// Material baking for neural materials. A material counts as baked when its
// bake file "<bake folder>mat_<hash>.ksmat" exists (only its existence is
// consulted). A material that is not baked and whose graph holds a
// "composite_noise" or "cell_noise" node is prepared for a 3-D bake over the
// first mesh that uses it: random points on random triangles, the shading
// point built there, the material's closure converted into decoder
// parameters (Bake3DPoint, convertClosureToStandardParameters).
//
// The bake output (its dispatch size, the read-back and the content of the
// bake file) has no defined format, and nothing in the system trains latent
// files from it, so the 3-D bake stops after preparing its instance and mesh
// inputs: it builds no plan, dispatches nothing and writes no file.
//
// The bake never touches process-wide shader settings: its settings travel
// in the BakeContext, so render cores compiling on other threads meanwhile
// see their own settings.

#include "Internal/Records/SurfaceClosure.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialDecoder.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Scene/ShaderGraph/ShaderSettings.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Math.h>
#include <orvane/compute/Mesh.h>

#include <cstdint>
#include <memory>
#include <string>

namespace orvane {
class DeviceResource;
class Material;
struct VertexAttribute;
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

// What one bake run uses, passed explicitly instead of swapping the
// process-wide shader settings: the settings its plans are compiled with (a
// copy of the render's, with "jit" on) and the bake folder (ending with a
// separator).
struct BakeContext {
    orvane::ShaderSettings settings;
    std::string bakeFolder;
};
BakeContext MakeBakeContext(const orvane::ShaderSettings &current, std::string bakeFolder);

// "<folder>mat_<hash>.ksmat".
std::string BakeFilePath(const std::string &folder, uint64_t hash);

// Bakes every material of the resource's table, in table order.
void BakeMaterials(orvane::compute::Device &device, const orvane::DeviceResource *resource,
                   const BakeContext &context);
// Bakes the material at `index` of the resource's table; an index outside
// the table or an entry that is not a graph material instance is skipped
// with a warning. Logs "finish baking for material {}, hash={}" unless the
// bake file exists.
void BakeMaterial(orvane::compute::Device &device, const orvane::DeviceResource *resource, uint32_t index,
                  const BakeContext &context);
// Prepares the 3-D bake of `material` over mesh `meshId` (see above).
void Bake3DMaterial(uint64_t hash, const std::string &path, orvane::compute::Device &device,
                    const orvane::DeviceResource *resource, const std::shared_ptr<const orvane::Material> &material,
                    const std::string &meshId, const BakeContext &context);
// The UV-space bake: does nothing.
void BakeUVMaterial(uint64_t hash, const std::string &path, orvane::compute::Device &device,
                    const orvane::DeviceResource *resource, const std::shared_ptr<const orvane::Material> &material);

// The mesh a 3-D bake samples, in its object space.
struct Bake3DInputs {
    uint32_t meshFlags = 0; // MESH_ATTRIBUTE_UV / _NORMAL / _TANGENT bits
    uint32_t triangleCount = 0;
    orvane::compute::BufferView<orvane::compute::Triangle> triangles;
    orvane::compute::BufferView<orvane::compute::float3> positions;
    orvane::compute::BufferView<orvane::VertexAttribute> attributes; // 3 per triangle
};

// The shading point of bake thread `index` of `size` and the sample u its
// closure fill takes. Draws (rng_init(index / size), then rng_next): the
// triangle, two for the barycentrics (a uniform point), then u = (d5, d4).
struct BakePoint {
    orvane::ShaderGlobals sg;
    orvane::compute::float2 u{};
    uint32_t triangle = 0;
};
// False (point untouched) for a mesh without triangles or with a triangle
// whose vertices or attributes lie outside the buffers.
bool Bake3DPoint(const Bake3DInputs &mesh, uint32_t index, uint32_t size, BakePoint &point);

// The decoder parameters of a filled closure: the tangent-space normal from
// the closure normal's x and y, and the four colors. The other members stay
// zero.
StandardMaterialParameters convertClosureToStandardParameters(const orvane::SurfaceClosure &closure);

} // namespace bake
