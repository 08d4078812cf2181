#pragma once
// One grid of a volume, keyed in the scene by its name ("<base path>/<grid>").
// Not a Geometry: it carries no placement, only the grid data and its world box.

#include <orvane/compute/Vector.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

class VolumeAsset {
public:
    enum Kind : int32_t {
        DENSE_FLOAT = 0,   // `resolution` floats, x fastest
        NANOVDB_FLOAT = 1, // the bytes of a NanoVDB float grid
        NANOVDB_VEC3F = 2, // a NanoVDB grid of three-float vectors (vector fields; not uploaded)
    };

    explicit VolumeAsset(const std::string &name) : name(name) {}

    std::string name;
    std::array<int32_t, 3> resolution{0, 0, 0}; // dense grids only
    compute::float4 boundsMax{0.0f, 0.0f, 0.0f, 0.0f}; // world box, x, y, z used
    compute::float4 boundsMin{0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<uint8_t> data;
    int32_t kind = NANOVDB_FLOAT;
};

} // namespace orvane
