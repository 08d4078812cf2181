#pragma once
// Shared scaffolding of the light-sampler tests: a device resource holding
// scene lights, and per-thread sample generators (lights are made with
// MakeTestLight of LightSamplerTestSupport.h).

#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/LightSampler/LightSamplerTestSupport.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/Light.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"
#include "Support/TestSeeds.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace orvane::test {

// A device resource that holds only lights and scene bounds (and, when
// given, light-linking sets after "default").
struct LightScene {
    DeviceResource resource;

    LightScene(std::vector<std::shared_ptr<Light>> lights, compute::float3 lower, compute::float3 upper,
               const std::vector<std::string> &sets = {}) {
        resource.lighting.lights = std::move(lights);
        resource.geometry.sceneLower = lower;
        resource.geometry.sceneUpper = upper;
        for (const std::string &s : sets) {
            const uint32_t index = static_cast<uint32_t>(resource.geometry.lightLinkSets.size());
            resource.geometry.lightLinkSets.emplace(s, index);
        }
    }
    std::unique_ptr<LightSampler> Sampler(int type) const {
        return LightSampler::GetSampler(&TestDevice(), &resource, type);
    }
};

// Two independent sample streams, as the integrators pass them (PCG32
// unless another generator is asked for); the seed moved by the seed
// sweep's offset (ShiftedSeed).
struct SamplerPair {
    std::unique_ptr<Sampler> generator;
    SamplerState s1, s2;
    explicit SamplerPair(uint32_t seed, SAMPLER_TYPE type = SAMPLER_TYPE_PCG32)
        : generator{Sampler::GetSampler(type, 0, &TestDevice(), nullptr)},
          s1{generator->init(compute::uint2{ShiftedSeed(seed), 1u}, 0u, 1u)},
          s2{generator->init(compute::uint2{ShiftedSeed(seed), 2u}, 1u, 1u)} {}
};

inline ShaderGlobals SurfacePoint(compute::float3 p, compute::float3 n, uint32_t set = 0) {
    ShaderGlobals g;
    g.position = p;
    g.normal = g.geometricNormal = n;
    g.lightingSet = set;
    return g;
}

} // namespace orvane::test
