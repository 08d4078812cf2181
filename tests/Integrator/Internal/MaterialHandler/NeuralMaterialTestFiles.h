#pragma once
// Files the neural material tests write: a tiny decoder weight file with
// outputs that can be worked out by hand, and raw float files.

#include "Integrator/Internal/MaterialHandler/NeuralMaterialDecoder.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orvane::test {

// A network of three hidden units:
//   h0 = relu(x0), h1 = relu(0.5 - x0), h2 = relu(0.25 + 2 x1 - x2)
//   o0 = 3 h0 - 1, o2 = 0.5 h0, o3 = h1, o4 = h2 + 0.1, o14 = -h0,
//   o22 = 2 h0, o30 = 0.5 + 0.25 h0 - 0.25 h1, o31 = 0.5 h2; all else 0.
inline std::vector<float> TinyWeightFile() {
    std::vector<float> w(decoder::kWeightCount, 0.0f);
    float *w1 = w.data();
    float *b1 = w1 + 64 * 15;
    float *w2 = b1 + 64;
    float *b2 = w2 + 37 * 64;
    w1[0 * 15 + 0] = 1.0f;
    w1[1 * 15 + 0] = -1.0f, b1[1] = 0.5f;
    w1[2 * 15 + 1] = 2.0f, w1[2 * 15 + 2] = -1.0f, b1[2] = 0.25f;
    w2[0 * 64 + 0] = 3.0f, b2[0] = -1.0f;
    w2[2 * 64 + 0] = 0.5f;
    w2[3 * 64 + 1] = 1.0f;
    w2[4 * 64 + 2] = 1.0f, b2[4] = 0.1f;
    w2[14 * 64 + 0] = -1.0f;
    w2[22 * 64 + 0] = 2.0f;
    w2[30 * 64 + 0] = 0.25f, w2[30 * 64 + 1] = -0.25f, b2[30] = 0.5f;
    w2[31 * 64 + 2] = 0.5f;
    return w;
}

// Writes the first `bytes` bytes of `values` to `path`.
inline void WriteFloats(const std::string &path, const std::vector<float> &values, size_t bytes) {
    std::ofstream out{path, std::ios::binary | std::ios::trunc};
    out.write(reinterpret_cast<const char *>(values.data()), static_cast<std::streamsize>(bytes));
}
inline void WriteFloats(const std::string &path, const std::vector<float> &values) {
    WriteFloats(path, values, values.size() * sizeof(float));
}

// A fresh, empty folder in the temporary directory, as a path ending with a separator.
inline std::string FreshFolder(const std::string &name) {
    const std::filesystem::path p = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string() + "/";
}

} // namespace orvane::test
