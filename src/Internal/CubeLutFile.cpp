/*
 * Loads the lattice rows of a color table from a text file and trims them to a full cube, whose
 * side is worked out from the number of rows found.
 */
#include "Internal/CubeLutFile.h"

#include <cmath>
#include <fstream>
#include <locale>
#include <sstream>

namespace orvane {

uint32_t IntegerCubeRoot(size_t count) noexcept {
    // The floating-point root is off by at most one either way; settle it exactly.
    uint64_t n = static_cast<uint64_t>(std::cbrt(static_cast<double>(count)));
    while (n > 0 && n * n * n > count) --n;
    while ((n + 1) * (n + 1) * (n + 1) <= count) ++n;
    return static_cast<uint32_t>(n);
}

std::optional<CubeLutData> ReadCubeLut(const std::string &path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    std::vector<compute::float4> rows;
    std::istringstream numbers;
    numbers.imbue(std::locale::classic()); // a decimal point whatever the host's locale
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("TITLE", 0) == 0 || line.rfind("DOMAIN", 0) == 0 || line.rfind("LUT_", 0) == 0) continue;
        // str() replaces the text but not the stream state: once a line has been read to its end
        // or failed to parse, later extractions would fail without clear().
        numbers.clear();
        numbers.str(line);
        float r, g, b;
        if (numbers >> r >> g >> b) rows.emplace_back(r, g, b, 0.0f);
    }
    CubeLutData lut;
    lut.size = IntegerCubeRoot(rows.size());
    // Drops the rows past the last full cube: 30 rows give size 3 and keep 27.
    rows.resize(size_t(lut.size) * lut.size * lut.size);
    lut.texels = std::move(rows);
    return lut;
}

} // namespace orvane
