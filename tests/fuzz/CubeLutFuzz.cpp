// Cube LUT files, as the post-process stack reads the one "renderer.ini"
// names: the lattice must be whole (size cubed texels).
#include "fuzz/FuzzTarget.h"

#include "Internal/CubeLutFile.h"

namespace orvane::fuzz {

bool FuzzOne(const uint8_t *data, size_t size) {
    const std::string path = WriteInputFile("table.cube", data, size);
    const std::optional<CubeLutData> lut = ReadCubeLut(path);
    FUZZ_CHECK(lut.has_value());
    FUZZ_CHECK(lut->texels.size() == size_t{lut->size} * lut->size * lut->size);
    return lut->size > 0;
}

} // namespace orvane::fuzz
