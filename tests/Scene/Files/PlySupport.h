#pragma once
// Builds small PLY files of the Gaussian-splat layout for tests: 14 float
// properties per vertex, with an extra float and an extra uchar property mixed
// in and a trailing "face" element with a list property, so that readers must
// skip what they do not use.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::test {

// x, y, z, scale_0..2, rot_0..3, f_dc_0..2, opacity
using SplatValues = std::array<float, 14>;

inline const char *const kSplatNames[14] = {"x",      "y",      "z",      "scale_0", "scale_1",
                                            "scale_2", "rot_0",  "rot_1",  "rot_2",   "rot_3",
                                            "f_dc_0", "f_dc_1", "f_dc_2", "opacity"};

inline std::string SplatPly(const std::vector<SplatValues> &vertices, const std::string &format = "binary_little_endian") {
    std::ostringstream out;
    out << "ply\nformat " << format << " 1.0\ncomment made by a test\n";
    out << "element vertex " << vertices.size() << "\nproperty float nx\n";
    for (int i = 0; i < 14; ++i) {
        out << "property float " << kSplatNames[i] << "\n";
        if (i == 6) out << "property uchar red\n";
    }
    out << "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
    const bool ascii = format == "ascii";
    const bool swap = (format == "binary_big_endian") != (std::endian::native == std::endian::big);
    const auto put = [&](const void *value, size_t size) {
        char bytes[8];
        std::memcpy(bytes, value, size);
        if (swap)
            for (size_t i = 0; i < size / 2; ++i) std::swap(bytes[i], bytes[size - 1 - i]);
        out.write(bytes, static_cast<std::streamsize>(size));
    };
    const auto putFloat = [&](float v) {
        if (ascii) out << v << " ";
        else put(&v, 4);
    };
    for (const SplatValues &v : vertices) {
        putFloat(0.25f);
        for (int i = 0; i < 14; ++i) {
            putFloat(v[i]);
            if (i == 6) {
                const uint8_t red = 200;
                if (ascii) out << 200 << " ";
                else put(&red, 1);
            }
        }
        if (ascii) out << "\n";
    }
    const uint8_t three = 3;
    const int32_t indices[3] = {0, 1, 2};
    if (ascii) {
        out << "3 0 1 2\n";
    } else {
        put(&three, 1);
        for (int32_t i : indices) put(&i, 4);
    }
    return out.str();
}

} // namespace orvane::test
