#pragma once
// Which surface kernel shades a hit. The trace stage names it by the BSDF of
// the hit's material: kind 1 + min(id, 3), so the standard surface, the
// microfacet slab and hair have kernels of their own and every other BSDF
// (gem, the V-Ray-style material, the multiple-scattering dielectric)
// shares the fourth. The table is built on the host when the stages are
// compiled; kernels only read it.

#include <orvane/compute/Ray.h>

#include <array>
#include <cstdint>
#include <vector>

namespace orvane {
class DeviceResource;
}

namespace orvane::wavefront {

inline constexpr uint32_t kSurfaceKinds = 4;

class HitKindTable {
public:
    HitKindTable() = default;
    // Reads the resource's BSDF id per material index (none for null).
    explicit HitKindTable(const DeviceResource *resource);

    // Kernel side: 1 + the surface kernel of a surface or procedural hit.
    // Curves take their instance's material, triangles their mesh's (or
    // their face's); a procedural hit, and a material the table does not
    // hold, are shaded as material 0.
    uint32_t KindOf(const compute::CommittedHit &hit) const noexcept;

    // Whether some hit can be given kind k + 1: the surface kernels that
    // need compiling and dispatching.
    bool Enabled(uint32_t k) const noexcept { return k < kSurfaceKinds && enabled[k]; }

private:
    uint32_t MaterialOf(const compute::CommittedHit &hit) const noexcept;

    const DeviceResource *resource = nullptr;
    std::vector<uint32_t> kinds{1u};
    std::array<bool, kSurfaceKinds> enabled{true, false, false, false};
    bool faceMaterials = false;
    bool curves = false;
    // Every material (and so every hit) has this kind: 0 when they differ.
    uint32_t onlyKind = 1u;
};

} // namespace orvane::wavefront
