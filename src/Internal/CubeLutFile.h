#pragma once
// Reading of color look-up tables in the Cube LUT text layout. Only the
// lattice rows are taken: lines starting with "#", "TITLE", "DOMAIN" or "LUT_"
// are skipped (the declared size and domain are not used), every other line
// that starts with three numbers is a row, and the lattice size is the integer
// cube root of the row count.

#include <orvane/compute/Vector.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct CubeLutData {
    uint32_t size = 0; // N: the lattice is N x N x N
    // The first N^3 rows in file order, red index fastest, then green, then
    // blue; each row as RGBA with an alpha that nothing reads, so the array is
    // the lattice's texels byte for byte.
    std::vector<compute::float4> texels;
};

// The largest N with N^3 <= count.
uint32_t IntegerCubeRoot(size_t count) noexcept;

// The rows of the file at `path`; nullopt when it cannot be opened. A file
// without rows gives size 0.
std::optional<CubeLutData> ReadCubeLut(const std::string &path);

} // namespace orvane
