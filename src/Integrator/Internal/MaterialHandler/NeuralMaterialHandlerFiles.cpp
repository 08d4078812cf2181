/*
 * Measures, reads and names latent files. FileHasBytes and ReadFloatFile both rely on getFileSize,
 * whose failure value is the largest uint64_t and so would pass any minimum-size test; it has to
 * be ruled out first. The path functions only build strings and never touch the disk.
 */
#include "Integrator/Internal/MaterialHandler/NeuralMaterialHandlerFiles.h"

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

uint64_t getFileSize(const std::string &path) {
    // A directory or device opens as a stream too, with no meaningful end.
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return orvane::neural::kUnreadableFile;
    // Opening at the end makes tellg return the size without a separate seek.
    std::ifstream file{path, std::ios::binary | std::ios::ate};
    if (!file) return orvane::neural::kUnreadableFile;
    const std::streamoff end = file.tellg();
    return end < 0 ? orvane::neural::kUnreadableFile : static_cast<uint64_t>(end);
}

std::vector<orvane::compute::half> ConverToHalfArray(std::vector<float> values) {
    std::vector<orvane::compute::half> result;
    result.reserve(values.size());
    for (float v : values) result.emplace_back(v);
    // This empties the function's own copy, so a caller gives up its floats only by moving them
    // in.
    values.clear();
    values.shrink_to_fit();
    return result;
}

namespace orvane::neural {

bool FileHasBytes(const std::string &path, uint64_t minBytes) {
    const uint64_t size = getFileSize(path);
    return size != kUnreadableFile && size >= minBytes;
}

bool ReadFloatFile(const std::string &path, uint64_t minBytes, std::vector<float> &data, size_t maxFloats) {
    data.clear();
    const uint64_t size = getFileSize(path);
    if (size == kUnreadableFile || size < minBytes) return false;
    // Integer division drops a trailing partial float: 10 bytes yield 2 floats.
    uint64_t count = size / sizeof(float);
    if (maxFloats != 0 && count > maxFloats) count = maxFloats;
    std::ifstream file{path, std::ios::binary};
    if (!file) return false;
    data.resize(static_cast<size_t>(count));
    file.read(reinterpret_cast<char *>(data.data()), static_cast<std::streamsize>(count * sizeof(float)));
    // A short read, for instance after the file shrank since it was measured, fails as a whole, so
    // no partly filled table gets out.
    if (static_cast<uint64_t>(file.gcount()) != count * sizeof(float)) {
        data.clear();
        return false;
    }
    // Reverses the bytes of each float, 0x11223344 becoming 0x44332211; memcpy moves the bits
    // without breaking aliasing rules.
    if constexpr (std::endian::native == std::endian::big) {
        for (float &f : data) {
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            bits = ((bits & 0xFFu) << 24) | ((bits & 0xFF00u) << 8) | ((bits >> 8) & 0xFF00u) | (bits >> 24);
            std::memcpy(&f, &bits, sizeof bits);
        }
    }
    return true;
}

std::string LatentFilePath(const std::string &folder, uint64_t hash, const std::string &suffix) {
    // Folder "a/", hash 42 and suffix "_0" give "a/mat_42_0.bin"; no separator is inserted.
    return folder + "mat_" + std::to_string(hash) + suffix + ".bin";
}

std::string LatentTilePath(const std::string &folder, uint64_t hash, uint32_t x, uint32_t y) {
    // Appended piece by piece: g++ 12 misreads a chain of + that starts at
    // a literal as writing past its string.
    std::string suffix = "_";
    suffix.append(std::to_string(x)).append("_").append(std::to_string(y));
    return LatentFilePath(folder, hash, suffix);
}

} // namespace orvane::neural
