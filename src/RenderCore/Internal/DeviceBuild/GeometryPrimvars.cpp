/*
 * Uploads the primvars that a geometry's graph material reads and records which instances use
 * them. BindGeometryPrimvars filters the offered names, settles how each value varies, and has
 * LoadPrimvarElements make the buffer. The buffer's index in the shared primvarBuffers list then
 * ties together its bindless slot and its binding record, so that list may only grow while
 * bindings refer to it.
 */
#include "RenderCore/Internal/DeviceBuild/GeometryPrimvars.h"

#include "Internal/Logger.h"
#include "Scene/Geometry.h"
#include "Scene/Scene.h"
#include "Scene/ShaderGraph/GraphMaterial.h"

#include <orvane/compute/BindlessArray.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace orvane {

compute::ByteBuffer LoadPrimvarElements(compute::Device &device, compute::Stream &stream, const Primvar &primvar,
                                        uint32_t count) {
    // A Float3 element takes 16 bytes, the same as a Float4; types not named here take 4.
    const size_t element = primvar.dataType == PrimvarDataType::Float2                                    ? 8u
                           : primvar.dataType == PrimvarDataType::Float3 || primvar.dataType == PrimvarDataType::Float4 ? 16u
                                                                                                                         : 4u;
    // At least one element is allocated, so a count of 0 still gives a valid buffer. Three Float3
    // elements need 48 bytes.
    const size_t bytes = std::max<size_t>(element, size_t{count} * element);
    std::vector<uint8_t> host(bytes, 0u);
    // The smaller size bounds the copy: short data leaves the zeros set above in place, and
    // surplus data is cut off.
    std::memcpy(host.data(), primvar.data.data(), std::min(bytes, primvar.data.size()));
    compute::ByteBuffer buffer = device.create_byte_buffer(bytes);
    stream << buffer.copy_from(host.data());
    // host is freed on return, so the copy has to finish first.
    stream.synchronize();
    return buffer;
}

void BindGeometryPrimvars(GeometryBuildTarget &target, const Geometry &geometry, const char *kind,
                          const std::unordered_set<std::string> &names, uint32_t firstInstance, uint32_t endInstance,
                          const PrimvarLayoutOf &layout) {
    const auto *graph = dynamic_cast<const GraphMaterial *>(target.scene.GetMaterial(geometry.materialId));
    // A material that is absent or not a graph reads no primvars by name, so there is nothing to
    // bind.
    if (!graph || !target.resource.geometry.geometryBindless) return;
    std::unordered_set<std::string> required;
    graph->RequiredPrimvars(required);
    DeviceResource &r = target.resource;
    compute::BindlessArray &bindless = *r.geometry.geometryBindless;
    for (const std::string &name : names) {
        if (!required.count(name)) continue;
        const auto it = geometry.primvars.find(name);
        if (it == geometry.primvars.end()) continue;
        const Primvar &primvar = it->second;
        // Every kind carries a constant and a value per instance.
        std::optional<PrimvarLayout> bound;
        // The range is half open: instances 5 to 9 hold the four elements of 5, 6, 7 and 8.
        if (primvar.varyingType == PrimvarVaryingType::Constant) bound = PrimvarLayout{PrimvarVaryingType::Constant, 1u};
        else if (primvar.varyingType == PrimvarVaryingType::Instance)
            bound = PrimvarLayout{PrimvarVaryingType::Instance, endInstance - firstInstance};
        else bound = layout(primvar);
        if (!bound) {
            logger::warning("unsupported {} primvar varying: {} ({} '{}': its material reads it, but it is not bound)",
                            kind, name, kind, geometry.id);
            continue;
        }
        // The index the new buffer will have, taken before it is appended; a skipped primvar uses
        // up no index.
        const uint32_t k = static_cast<uint32_t>(r.geometry.primvarBuffers.size());
        // The sum is formed in size_t so that it cannot wrap around in 32 bits.
        if (size_t{k} + kPrimvarTopSlot >= bindless.size()) {
            logger::error("{} '{}': no geometry bindless slot is left for primvar '{}'.", kind, geometry.id, name);
            continue;
        }
        r.geometry.primvarBuffers.push_back(LoadPrimvarElements(target.device, target.stream, primvar, bound->count));
        // The slot is given the buffer kept in the list, not the temporary that was moved into it.
        bindless.emplace_on_update(PrimvarBufferSlot(bindless.size(), k), r.geometry.primvarBuffers.back());
        // Geometries that share a material append to the same entry, and the instance range tells
        // their buffers apart.
        target.meshData.primvarBindings[graph->Name()][name].push_back(
            PrimvarBinding{static_cast<int32_t>(bound->varying), static_cast<int32_t>(primvar.dataType), firstInstance,
                           endInstance, k});
    }
}

} // namespace orvane
