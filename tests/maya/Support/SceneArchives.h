#pragma once
// Scene-archive texts for the reader's tests: one quad and one triangle
// with normals, uvs, a placement and a shader whose base colour comes from
// an image, written with text arrays or with base-85 arrays.

#include "Base85.h"

#include <string>

namespace orvane::test {

inline std::string PlaneArchive(bool base85) {
    std::string arrays;
    if (!base85) {
        arrays = " nsides 2 1 UINT\n  4 3\n"
                 " vidxs 7 1 UINT\n  0 1 3 2\n  1 4 3\n"
                 " vlist 5 1 VECTOR\n  0 0 0 1 0 0 0 1 0\n  1 1 0 2 0 0\n"
                 " nidxs 7 1 UINT\n  0 0 0 0 1 1 1\n"
                 " nlist 2 1 VECTOR\n  0 0 1 0 1 0\n"
                 " uvidxs 7 1 UINT\n  0 1 2 3 1 0 2\n"
                 " uvlist 4 1 VECTOR2\n  0 0 1 0 0 1 1 1\n";
    } else {
        arrays = " nsides 2 1 b85UINT\n" + Bytes({4, 3}) + "\n" +
                 " vidxs 7 1 b85UINT\n" + Bytes({0, 1, 3, 2, 1, 4, 3}) + "\n" +
                 " vlist 5 1 b85VECTOR\n" + Groups({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 0, 0}) + "\n" +
                 " nidxs 7 1 b85UINT\n" + Bytes({0, 0, 0, 0, 1, 1, 1}) + "\n" +
                 " nlist 2 1 b85VECTOR\n" + Groups({0, 0, 1, 0, 1, 0}) + "\n" +
                 " uvidxs 7 1 b85UINT\n" + Bytes({0, 1, 2, 3, 1, 0, 2}) + "\n" +
                 " uvlist 4 1 b85VECTOR2\n" + Groups({0, 0, 1, 0, 0, 1, 1, 1}) + "\n";
    }
    return "### exported by a test\n"
           "options\n{\n AA_samples 3\n}\n\n"
           "polymesh\n{\n name pPlane1\n" +
           arrays +
           " matrix 1 1 MATRIX\n  1 0 0 0\n  0 1 0 0\n  0 0 1 0\n  5 6 7 1\n"
           " shader \"mat1\"\n"
           " visibility 255\n}\n\n"
           "standard_surface\n{\n name mat1\n base_color tex1\n specular 0.25\n}\n\n"
           "image\n{\n name tex1\n filename \"/tex/wood.png\"\n}\n";
}

} // namespace orvane::test
