#pragma once
// The material table of a DeviceResource: the kernel-side surface materials
// and BSDFs, the shader nodes' parameter block and the per-material tables
// that kernel builders bake into their code. The material build fills it
// (clearing the per-material tables first); the mesh and curve uploads OR
// their usage bits into materialUsage; the render core's preparation copies
// the shader nodes' parameters into parameterBlock.
//
// Every render core has a host parameter block and shader settings of its
// own here: plans built for the resource take their slots in that block and
// read those settings, so two cores building plans at once (two Hydra
// delegates of one process) share neither.

#include "Internal/Records/DeviceTableTypes.h"

#include <orvane/compute/Buffer.h>

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace orvane {

class MaterialInstance;
class ParameterBlock;
struct ShaderSettings;
namespace bsdf {
class BSDF;
}

// Bytes of the shader nodes' device parameter block.
inline constexpr size_t parameterBlockBytes = 4194304;

struct DeviceShading {
    template <typename T>
    using Map = DeviceMap<T>;

    std::shared_ptr<Polymorphic<MaterialInstance>> materials; // by material index
    std::shared_ptr<Polymorphic<bsdf::BSDF>> bsdfs;           // by BSDF type id
    std::shared_ptr<compute::ByteBuffer> parameterBlock;      // parameterBlockBytes of 16-byte slots
    std::shared_ptr<ParameterBlock> hostParameters;           // the host block parameterBlock copies
    const ShaderSettings *shaderSettings = nullptr;           // the owner's settings; null: the process's
    std::set<uint32_t> opacityMaterials;
    std::unordered_map<uint32_t, uint32_t> materialUsage; // bits: 1 meshes, 2 curves
    std::vector<uint32_t> materialBSDF;                   // material index to BSDF type id
    Map<uint32_t> materialIndices;                        // material name to material index
};

} // namespace orvane
