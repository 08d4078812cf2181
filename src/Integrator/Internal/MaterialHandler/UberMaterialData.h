#pragma once
// The records of the uber material handler: one UberMaterialData per
// material (the standard-surface parameters of a plain standard-surface
// graph, its four texture slots and its Ptex binding), and the primvar
// bindings through which a Ptex base color finds a mesh's face ids and face
// coordinates. Kernel records: the field order is fixed (float3 takes 16
// bytes).
//
// Texture slot k binds one closure input: 0 "base_color", 1 "normal",
// 2 "specular_roughness", 3 "metalness". An entry is (-1, -1) when empty,
// (k, texture slot) for a plain texture, and (k + 256, start) for a UDIM
// texture whose tile table (tile 1001 + u + 10 v at u + 10 v for every tile
// the texture build loads, -1 when not loaded) starts at `start` of the
// texture-index list. A texture node whose uv (0, 0) lies at the image's
// top row (TextureLookup.h) adds 512 to x.

#include "Internal/Utility/UdimTiles.h"

#include <orvane/compute/Math.h>

#include <cstdint>

namespace orvane {

inline constexpr int kUberTextureSlots = 4;
inline constexpr int kUberUdimFlag = 256;
inline constexpr int kUberTopRowFlag = 512;
inline constexpr int kUberUdimTiles = kUdimTileKeys;
// A primvar binding search that found nothing.
inline constexpr uint32_t kUberNoBinding = 0xFFFFFFFFu;

struct alignas(16) UberMaterialData {
    float base = 1.0f;
    compute::float3 base_color{0.768f, 0.768f, 0.768f};
    float diffuse_roughness = 0.0f;
    float metalness = 0.0f;
    float specular = 1.0f;
    compute::float3 specular_color{1.0f, 1.0f, 1.0f};
    float specular_roughness = 0.2f;
    float specular_IOR = 1.5f;
    float specular_anisotropy = 0.0f;
    float specular_rotation = 0.0f;
    float transmission = 0.0f;
    compute::float3 transmission_color{0.811f, 0.811f, 0.811f};
    float transmission_depth = 0.0f;
    float dispersion = 0.0f;
    float extra_roughness = 0.0f;
    compute::float3 transmission_scatter{0.0f, 0.0f, 0.0f}; // never read from the graph
    float subsurface = 0.0f;
    compute::float3 subsurface_color{0.811f, 0.811f, 0.811f};
    compute::float3 subsurface_radius{0.811f, 0.811f, 0.811f};
    float subsurface_scale = 1.0f;
    float subsurface_anisotropy = 0.0f;
    float sheen = 0.0f;
    compute::float3 sheen_color{0.811f, 0.811f, 0.811f};
    float sheen_roughness = 0.3f;
    float coat = 0.0f;
    compute::float3 coat_color{0.811f, 0.811f, 0.811f};
    float coat_roughness = 0.1f;
    float coat_IOR = 1.5f;
    float coat_anisotropy = 0.0f;
    float coat_rotation = 0.0f;
    compute::float3 coat_normal{0.0f, 0.0f, 0.0f};
    float thin_film_IOR = 1.5f;
    float thin_film_thickness = 0.0f;
    compute::float3 opacity{1.0f, 1.0f, 1.0f};
    int thin_walled = 0;
    int specular_schlick = 0;
    float emission = 0.0f;
    compute::float3 emission_color{0.811f, 0.811f, 0.811f};
    compute::int2 textureIdx[kUberTextureSlots]{};
    int ptexBaseColorIdx = -1;
    compute::uint2 ptexFaceIdBindingRange{0u, 0u}; // (offset, count) in the face-id binding list
    compute::uint2 ptexUVBindingRange{0u, 0u};     // (offset, count) in the UV binding list
};

// The instances [instanceStart, instanceEnd) read the primvar whose byte
// buffer is primvar buffer `bindlessIdx` (geometry bindless slot
// PrimvarBufferSlot).
struct alignas(4) UberPrimvarBinding {
    uint32_t instanceStart = 0;
    uint32_t instanceEnd = 0;
    uint32_t bindlessIdx = 0;
};

} // namespace orvane
