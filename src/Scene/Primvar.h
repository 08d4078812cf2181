#pragma once
// One named per-geometry data array (normals, uvs, per-face material indices,
// ...). Elements are packed at the size of their data type; a Float3 element
// takes 16 bytes, so an array of them can go to the device as a float3 buffer
// without repacking.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane {

// How many values a primvar has.
enum class PrimvarVaryingType : int32_t {
    Constant = 0,    // exactly one value for the whole geometry
    Instance = 1,    // one per instance
    Uniform = 2,     // one per face (mesh) or strand (curve)
    PerVertex = 3,   // one per vertex or control point
    FaceVarying = 4, // one per face corner, optionally through `indices`
    Vertex = PerVertex,
};

enum class PrimvarDataType : int32_t {
    Float = 0,
    Float2 = 1,
    Float3 = 2, // x, y, z and 4 bytes of padding
    Float4 = 3,
    UInt = 4,   // 32-bit unsigned
};

// Bytes per element of a data type; 0 for a value outside the enumeration.
constexpr size_t PrimvarElementSize(PrimvarDataType type) noexcept {
    switch (type) {
    case PrimvarDataType::Float:
    case PrimvarDataType::UInt: return 4;
    case PrimvarDataType::Float2: return 8;
    case PrimvarDataType::Float3:
    case PrimvarDataType::Float4: return 16;
    }
    return 0;
}

struct Primvar {
    PrimvarVaryingType varyingType = PrimvarVaryingType::Constant;
    PrimvarDataType dataType = PrimvarDataType::Float;
    std::vector<uint8_t> data;
    // Face-varying only: one element index per face corner; empty means one
    // value per corner, in order.
    std::vector<uint32_t> indices;
    uint32_t numElements = 0;

    Primvar() = default;
    // `data` gets `count` zero elements; it stays empty for an unknown data type
    // while `numElements` keeps the count.
    Primvar(PrimvarVaryingType varying, PrimvarDataType type, uint32_t count);

    size_t ElementSize() const noexcept { return PrimvarElementSize(dataType); }

    template <typename T>
    T *Elements() noexcept { return reinterpret_cast<T *>(data.data()); }
    template <typename T>
    const T *Elements() const noexcept { return reinterpret_cast<const T *>(data.data()); }
};

} // namespace orvane
