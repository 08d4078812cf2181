#pragma once
// What every runner of material plans needs: where the plans read their
// parameters, how a closure plan's result names its BSDF type, and the name
// a material's diagnostics carry.

#include "Internal/Records/DeviceResource.h"
#include "Scene/ShaderGraph/ParameterBlock.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <orvane/compute/Vector.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace orvane {

// The parameter block plans read: the resource's device copy when there is
// one, else its host block (ShaderNode::ParametersOf). Target is a
// ShadingPoint or a ShadingBatch.
template <typename Target>
void BindPlanParameters(const DeviceResource *resource, Target &target) {
    target.resource = resource;
    if (resource && resource->shading.parameterBlock) {
        const compute::ByteBufferView view = resource->shading.parameterBlock->view();
        target.parameters = view.data();
        target.parameterBytes = view.size();
    } else {
        const auto &data = ShaderNode::ParametersOf(resource).Data();
        target.parameters = data.data();
        target.parameterBytes = data.size();
    }
}

// A closure plan's result holds the BSDF type bits in x.
inline uint32_t ClosureResultBits(const compute::float4 &result) {
    uint32_t bits;
    std::memcpy(&bits, &result.x, sizeof bits);
    return bits;
}

// The material's name for its diagnostics (the name map is keyed by name).
inline std::string MaterialNameOf(const DeviceResource &resource, uint32_t index) {
    for (const auto &[name, i] : resource.shading.materialIndices)
        if (i == index) return name;
    return "material " + std::to_string(index);
}

} // namespace orvane
