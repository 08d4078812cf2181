#pragma once
// The closure of one surface hit: surface nodes fill it, the BSDF chosen by
// the node's BSDF_TYPE reads it. The meanings below are those of the
// standard-surface node; the hair and gem nodes store their own quantities in
// some members. A kernel record: the field order is fixed and the caller
// zero-initialises it before a node fills it.

#include <orvane/compute/Math.h>

namespace orvane {

struct SurfaceClosure {
    bool backFacing = false;
    // Weight of the closure's contribution; the material sets 1 before its
    // root node fills the rest.
    float weight = 0.0f;
    compute::float3 emission{};
    compute::float3 normal{};
    float diffuseRoughness = 0.0f;
    compute::float3 baseColor{};
    // Lobe weights: x specular reflection, y base (diffuse), z subsurface.
    compute::float3 specularBaseSubsurface{};
    // Lobe weights: x metalness, y transmission, z sheen.
    compute::float3 metalnessTransmissionSheen{};
    float specularRoughness = 0.0f;
    compute::float3 specularColor{};
    compute::float3 transmissionScatter{};
    // Reflection colour of the dielectric BSDFs; the V-Ray BSDF receives
    // (Fresnel switch, 0, 0) here.
    compute::float3 reflectionColor{};
    float specularIOR = 0.0f;
    float specularAnisotropy = 0.0f;
    float specularRotation = 0.0f;
    float coat = 0.0f;
    float coatRoughness = 0.0f;
    // Roughness of the transmitted lobe.
    float extraRoughness = 0.0f;
    compute::float3 transmissionColor{};
    float transmissionIOR = 0.0f;
    float dispersion = 0.0f;
    // Depth at which the transmission colour is reached.
    float transmissionDepth = 0.0f;
    compute::float3 mediumScatter{};
    // The surface bounds a solid (is not thin-walled).
    bool solid = false;
    compute::float3 subsurfaceColor{};
    // Subsurface mean free path per channel.
    compute::float3 subsurfaceRadius{};
    float subsurfaceAnisotropy = 0.0f;
    // Not written by the surface nodes; the BSDF's closure transform uses it.
    bool subsurfaceFlag = false;
    compute::float3 sheenColor{};
    float sheenRoughness = 0.0f;
};

} // namespace orvane
