#pragma once
// The bake file of a material: what the 3-D bake measured of the material's
// closure at random points of a mesh's surface, the set its latent data are
// fitted to. It is named "<bake folder>mat_<hash>.ksmat" (BakeFilePath,
// NeuralMaterialBake.h); the bake only asks whether it exists, the reader
// below is for the tools and tests that use its content.
//
// Layout, every field little-endian and nothing padded:
//
//   offset  size      field
//   0       8         magic "KSMATBAK"
//   8       4         uint32 version, 1
//   12      4         uint32 floats per sample, 42
//   16      8         uint64 material hash (the file's name carries it too)
//   24      8         uint64 sample count N, at most kMaxBakeSamples
//   32      168 N     N samples of 42 float32 each:
//                       0..2   the point, in the mesh's object space
//                       3..4   its uv ((0.5, 0.5) on a mesh without uvs)
//                       5..41  its standard-material parameters, in the
//                              decoder's output order (ParametersToOutputs):
//                              tangentNormal (2), baseColor, subsurfaceColor,
//                              specularColor, transmissionColor (3 each),
//                              metalness, coat, specularWeight, baseWeight,
//                              subsurfaceWeight, diffuseRoughness,
//                              coatRoughness, specularRoughness, specularIOR,
//                              transmissionWeight, transmissionDepth,
//                              transmissionScatter (3), extraRoughness,
//                              dispersion, thinWalled (0 or 1),
//                              specularAnisotropy, specularRotation,
//                              subsurfaceRadius (3), subsurfaceAnisotropy
//   32+168N 8         uint64 XXH3-64 of every byte before it
//
// The parameters are stored as the closure gave them, unclamped (the
// decoder clamps its outputs, the file keeps the target values).
//
// The file is written under a temporary name and moved into place when
// complete (pixkit's TemporaryFile), so a killed bake leaves the old file or
// none, never a part. The reader refuses a file whose size, magic, version,
// sample layout or checksum is not the above, before it allocates anything
// for the samples.

#include "Integrator/Internal/MaterialHandler/NeuralMaterialDecoder.h"

#include <orvane/compute/Math.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bake {

inline constexpr char kBakeFileMagic[8] = {'K', 'S', 'M', 'A', 'T', 'B', 'A', 'K'};
inline constexpr uint32_t kBakeFileVersion = 1;
inline constexpr uint32_t kBakeSampleFloats = 3 + 2 + decoder::kOutputs;
static_assert(kBakeSampleFloats == 42);
inline constexpr uint64_t kBakeFileHeaderBytes = 32;
// Samples of one bake at most: 176 MB of file.
inline constexpr uint32_t kMaxBakeSamples = 1u << 20;

struct BakeSample {
    orvane::compute::float3 position{};
    orvane::compute::float2 uv{};
    StandardMaterialParameters parameters;
};

struct BakeFile {
    uint64_t materialHash = 0;
    std::vector<BakeSample> samples;
};

// Writes `file` to `path`, creating its folder when missing. False, with the
// reason in `error` (naming the path), when it cannot be written; an
// existing file is then left as it was.
bool WriteBakeFile(const std::string &path, const BakeFile &file, std::string &error);

// Reads the bake file at `path` into `file`. False, with the reason in
// `error` (naming the path and what is wrong) and `file` left as it was,
// when the file cannot be read or is not a whole bake file.
bool ReadBakeFile(const std::string &path, BakeFile &file, std::string &error);

} // namespace bake
