#pragma once
// The common base of every scene geometry (meshes, curves, point sets, volume
// bounds, splat sets): its id, material, light-link set, level-of-detail range,
// primitive variables, flags and ray visibility. A plain record: hosts and the
// scene reader fill the public members directly, and the scene file stores them
// in declaration order.

#include "Scene/Primvar.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace orvane {

// Which rays see a geometry; copied unchanged into the instance masks of its
// acceleration-structure instances, so a ray query with mask m finds only
// instances sharing a bit with m.
enum RAY_MASK : uint8_t {
    RAY_MASK_NONE = 0x00,
    RAY_MASK_CAMERA = 0x01,
    RAY_MASK_SHADOW = 0x02,
    RAY_MASK_REFLECTION = 0x04,
    RAY_MASK_REFRACTION = 0x10,
    RAY_MASK_ALL = 0xFF,
};

// Flag bits that hosts set in Geometry::flags.
enum GEOMETRY_FLAG : uint32_t {
    GEOMETRY_FLAG_NO_RECEIVE_SHADOWS = 0x20,
    GEOMETRY_FLAG_MATTE = 0x80,
    GEOMETRY_FLAG_MATTE_MODE_1 = 0x100,
    GEOMETRY_FLAG_CAUSTIC_CASTER = 0x200,
    GEOMETRY_FLAG_CAUSTIC_RECEIVER = 0x400,
};

class Geometry {
public:
    explicit Geometry(const std::string &id);

    uint32_t GetFlags() const noexcept { return flags; }
    // Sets exactly the bits of `mask` when `on`, clears exactly them otherwise.
    void SetFlag(uint32_t mask, bool on) noexcept;
    RAY_MASK GetVisibilityMask() const noexcept { return visibilityMask; }
    void SetVisibilityMask(RAY_MASK mask) noexcept { visibilityMask = mask; }

    std::string id;         // the key of the geometry in the scene
    std::string materialId; // surface material; the volume material of a volume bound
    // The light-link set the geometry belongs to; the device build numbers the
    // sets, "default" being 0.
    std::string auxiliaryName = "default";
    std::pair<int32_t, int32_t> lodRange{0, 0};
    std::map<std::string, Primvar> primvars; // ascending byte order of names
    uint32_t flags = 0;
    RAY_MASK visibilityMask = RAY_MASK_ALL;
};

} // namespace orvane
