#pragma once
// The files of the neural material handler: sizes, whole-float reads of raw
// little-endian float files, the latent file names, and the float-to-half
// conversion kept for latent tables stored at half precision.
//
// Latent files are named after the material's 64-bit content hash H (decimal,
// no sign or padding) inside the neural material folder, whose path ends
// with a separator: "mat_" H ".bin" (base file), "mat_" H "_" x "_" y ".bin"
// (UDIM tile x, y), "mat_" H "_0.bin" and "mat_" H "_1.bin" (the second and
// third hash-grid levels).

#include <orvane/compute/Math.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Size of a file in bytes; all ones when the file cannot be opened.
uint64_t getFileSize(const std::string &path);

// One binary16 value per float, rounded to nearest even. Takes the floats by
// value and releases them.
std::vector<orvane::compute::half> ConverToHalfArray(std::vector<float> values);

namespace orvane::neural {

inline constexpr uint64_t kUnreadableFile = ~uint64_t{0};

// Latent pyramid files: three square levels of three floats per texel.
inline constexpr uint32_t kPyramidLevels = 3;
inline constexpr uint32_t kPyramidSide = 256; // level l has side 256 >> l
inline constexpr size_t kPyramidFloats = 3 * (256 * 256 + 128 * 128 + 64 * 64);
static_assert(kPyramidFloats == 258048);
// Hash-grid table files: 2^17 entries of three floats per level.
inline constexpr uint32_t kHashGridEntries = 131072;
inline constexpr size_t kHashGridFloats = 3 * size_t{kHashGridEntries};

// Reads the whole floats of a raw little-endian float file into `data`: at
// most `maxFloats` of them (0: all), and false (data emptied) when the file
// cannot be opened or read or holds fewer than `minBytes` bytes.
bool ReadFloatFile(const std::string &path, uint64_t minBytes, std::vector<float> &data, size_t maxFloats = 0);

// Whether a file exists and can be opened with at least `minBytes` bytes.
bool FileHasBytes(const std::string &path, uint64_t minBytes);

// "<folder>mat_<hash><suffix>.bin".
std::string LatentFilePath(const std::string &folder, uint64_t hash, const std::string &suffix = {});
// "<folder>mat_<hash>_<x>_<y>.bin".
std::string LatentTilePath(const std::string &folder, uint64_t hash, uint32_t x, uint32_t y);

} // namespace orvane::neural
