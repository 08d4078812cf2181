/*
 * Lets an emissive volume act as a light by drawing points from a mixture fitted to its emission.
 * Snapshot copies the volume record and the mixture into the table entry, and it has to succeed
 * first, because the sampling methods read only those copies. Next-event sampling and photon
 * emission each draw a point, then ask MaterialEmission for the emission there. That lookup takes
 * the point's normalized coordinate, while photon positions use the world one.
 */
#include "Integrator/Internal/LightSampler/Lights/VolumeLight.h"

#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/Light.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Buffer.h>

namespace orvane {

bool VolumeLightShape::Snapshot(LightTableEntry &e, const DeviceResource *resource) {
    const Light &light = *e.light;
    LightShapeClosure &c = e.closure;
    const auto missing = [&light](const char *what) {
        logger::warning("light '{}': {} of volume '{}' is not on the device; the light is left out", light.name, what,
                        light.sourceId);
        return false;
    };
    if (resource == nullptr) return missing("the record");
    const auto r = resource->geometry.volumeIndices.find(light.sourceId);
    // The tests run in this order because each relies on the one before: a found index, an
    // existing buffer, then an index within it.
    if (r == resource->geometry.volumeIndices.end() || !resource->geometry.volumeInstances ||
        r->second >= resource->geometry.volumeInstances->size())
        return missing("the record");
    e.volume = resource->geometry.volumeInstances->read(r->second);
    const size_t slot = VolumeLightMixtureSlot(e.volume.resourceIdx);
    if (!resource->textures.textureBindless || !resource->textures.textureBindless->view().has_buffer(slot))
        return missing("the emission mixture");
    const compute::BufferView<float> mixture = resource->textures.textureBindless->buffer<float>(slot);
    if (mixture.size() < kVolumeLightFloats || mixture.data() == nullptr) return missing("the emission mixture");
    e.shapeData.assign(mixture.data(), mixture.data() + kVolumeLightFloats);
    c.dataIndex = static_cast<int32_t>(r->second);
    return true;
}

void VolumeLightShape::SampleVolumeLightShape(const LightTableEntry &e, const LightShapeContext &context,
                                              LightSample &sample, const ShaderGlobals &globals,
                                              const compute::float2 &u) noexcept {
    compute::float3 point{};
    // On failure the sample keeps whatever SampleVolumeLight left in it, and no emission is looked
    // up.
    if (!SampleVolumeLight(e.volume, e.shapeData.data(), sample, globals.position, u, point)) return;
    sample.radiance = MaterialEmission(e, context, point);
    // A volume element is r^2 dr dw, so the squared distance turns a density per volume into one
    // per solid angle and length: 0.5 at distance 2 becomes 2.
    sample.pdf = sample.pdf * sample.distance * sample.distance;
}

compute::float3 VolumeLightShape::MaterialEmission(const LightTableEntry &e, const LightShapeContext &context,
                                                   const compute::float3 &p) noexcept {
    // Without an emission evaluator the light is black, though points are still drawn.
    if (context.volumeEmission == nullptr) return compute::float3{0.0f, 0.0f, 0.0f};
    // The volume shading record of the point: the normalized coordinate in
    // both positions, the record's resource index and whole material word.
    ShaderGlobals sg{SHADER_GLOBAL_VOLUME};
    sg.position = p;
    sg.objectPosition = p;
    sg.instanceIndex = e.volume.resourceIdx;
    sg.primitiveIndex = e.volume.materialIdx;
    return context.volumeEmission->Emission(e.volume, sg);
}

LightEmitter VolumeLightShape::Emit(const LightTableEntry &e, const LightShapeContext &context,
                                    const compute::float2 &u) noexcept {
    LightEmitter emitter;
    compute::float3 p{}, P{};
    float density = 0.0f;
    // The size test comes first so that a short mixture is not read, and `density` is tested only
    // after the call has set it. Zero and NaN densities both return the default emitter.
    if (e.shapeData.size() < kVolumeLightFloats ||
        !SampleVolumeLightPoint(e.volume, e.shapeData.data(), u, p, P, density) || !(density > 0.0f))
        return emitter;
    emitter.kind = LightEmitterKind::point;
    emitter.position = P;
    emitter.pdfScale = density;
    emitter.power = MaterialEmission(e, context, p);
    return emitter;
}

} // namespace orvane
