/*
 * Writes baked samples to a checksummed binary file and reads them back. Both directions share one
 * layout: a header with magic, version, floats per sample, material hash and sample count, then
 * the samples, then a checksum over everything before it. WriteBakeFile builds the whole image in
 * memory and commits it through a temporary file. ReadBakeFile checks header, size and checksum in
 * that order before it decodes a sample, so a change to the layout has to be made in both.
 */
#include "Integrator/Internal/MaterialHandler/NeuralMaterialBakeFile.h"

#include <pixkit/TemporaryFile.h>

// Header-only use of xxHash: the one-shot XXH3 function is compiled into
// this file.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

// Fields are copied to and from the file as their memory image.
static_assert(std::endian::native == std::endian::little, "bake files are little-endian");

namespace bake {

using orvane::compute::float2;
using orvane::compute::float3;

namespace {

constexpr uint64_t kSampleBytes = uint64_t{kBakeSampleFloats} * sizeof(float);
constexpr uint64_t kChecksumBytes = sizeof(uint64_t);
static_assert(sizeof(decoder::Output) == decoder::kOutputs * sizeof(float), "outputs are copied as 37 floats");

// Copies `value` to `at` and returns the byte after it.
template <typename T>
char *Put(char *at, const T &value) {
    // Copies raw memory, so T must be trivially copyable; memcpy also works where `at` is not
    // aligned for T.
    std::memcpy(at, &value, sizeof(T));
    return at + sizeof(T);
}

template <typename T>
T Get(const char *at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

uint64_t Checksum(const char *data, size_t size) { return XXH3_64bits(data, size); }

} // namespace

bool WriteBakeFile(const std::string &path, const BakeFile &file, std::string &error) {
    // The reader enforces the same limit, so a larger file could be written but never read back.
    if (file.samples.size() > kMaxBakeSamples) {
        error = "bake file " + path + ": " + std::to_string(file.samples.size()) + " samples, more than the " +
                std::to_string(kMaxBakeSamples) + " a bake file holds";
        return false;
    }
    std::vector<char> bytes(kBakeFileHeaderBytes + file.samples.size() * kSampleBytes + kChecksumBytes);
    char *at = std::copy(std::begin(kBakeFileMagic), std::end(kBakeFileMagic), bytes.data());
    at = Put(at, kBakeFileVersion);
    at = Put(at, kBakeSampleFloats);
    at = Put(at, file.materialHash);
    at = Put(at, static_cast<uint64_t>(file.samples.size()));
    for (const BakeSample &s : file.samples) {
        // Five floats of position and uv come before the 37 decoder outputs, 20 + 148 = 168 bytes
        // per sample; the reader splits at the same place.
        const float head[5] = {s.position.x, s.position.y, s.position.z, s.uv.x, s.uv.y};
        at = Put(at, head);
        at = Put(at, decoder::ParametersToOutputs(s.parameters));
    }
    // Comes last, since it covers the header and every sample but not its own eight bytes.
    Put(at, Checksum(bytes.data(), bytes.size() - kChecksumBytes));

    const std::filesystem::path folder = std::filesystem::path{path}.parent_path();
    std::error_code ec;
    // A bare file name has an empty parent path and needs no folder. An existing folder is no
    // error.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "bake file " + path + ": cannot create its folder: " + ec.message();
        return false;
    }
    orvane::image::TemporaryFile temporary{path};
    if (!temporary.Valid()) {
        error = "bake file " + path + ": " + temporary.Error();
        return false;
    }
    {
        // The inner block closes the stream before Commit. The flush pushes buffered bytes out
        // first, so that a late write error shows in the stream state tested below.
        std::ofstream out{temporary.Path(), std::ios::binary | std::ios::trunc};
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            error = "bake file " + path + ": cannot write " + temporary.Path();
            return false;
        }
    }
    std::string why;
    if (!temporary.Commit(why)) {
        error = "bake file " + path + ": " + why;
        return false;
    }
    return true;
}

bool ReadBakeFile(const std::string &path, BakeFile &file, std::string &error) {
    auto fail = [&](const std::string &problem) {
        error = "bake file " + path + ": " + problem;
        return false;
    };
    // Opened at the end, so tellg gives the file size; each read below seeks back to 0 first.
    std::ifstream in{path, std::ios::binary | std::ios::ate};
    if (!in) return fail("cannot be opened");
    const std::streamoff end = in.tellg();
    if (end < 0) return fail("cannot be read");
    const uint64_t size = static_cast<uint64_t>(end);
    if (size < kBakeFileHeaderBytes + kChecksumBytes)
        return fail("truncated: " + std::to_string(size) + " bytes, less than a header and a checksum");

    char header[kBakeFileHeaderBytes];
    in.seekg(0);
    if (!in.read(header, sizeof header)) return fail("cannot be read");
    if (std::memcmp(header, kBakeFileMagic, sizeof kBakeFileMagic) != 0) return fail("not a bake file (wrong magic)");
    // The offsets follow the order of the Put calls: version at 8, floats per sample at 12,
    // material hash at 16, sample count at 24.
    const uint32_t version = Get<uint32_t>(header + 8);
    if (version != kBakeFileVersion)
        return fail("version " + std::to_string(version) + ", only " + std::to_string(kBakeFileVersion) + " is read");
    const uint32_t floats = Get<uint32_t>(header + 12);
    if (floats != kBakeSampleFloats)
        return fail(std::to_string(floats) + " floats per sample, " + std::to_string(kBakeSampleFloats) + " expected");
    const uint64_t count = Get<uint64_t>(header + 24);
    // Bounding the count first keeps a damaged value from overflowing the size computed next or
    // asking for a huge buffer.
    if (count > kMaxBakeSamples)
        return fail(std::to_string(count) + " samples, more than the " + std::to_string(kMaxBakeSamples) +
                    " a bake file holds");
    const uint64_t expected = kBakeFileHeaderBytes + count * kSampleBytes + kChecksumBytes;
    // The size must match exactly: missing bytes are reported as truncated, surplus bytes as
    // damaged.
    if (size != expected)
        return fail((size < expected ? "truncated: " : "damaged: ") + std::to_string(size) + " bytes where " +
                    std::to_string(count) + " samples take " + std::to_string(expected));

    std::vector<char> bytes(size);
    in.seekg(0);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return fail("cannot be read");
    const uint64_t stored = Get<uint64_t>(bytes.data() + size - kChecksumBytes);
    if (stored != Checksum(bytes.data(), size - kChecksumBytes)) return fail("damaged: the checksum does not match");

    // Decoded into a local and moved out at the end, so `file` keeps its old content on every
    // failure. The stored hash is handed back without being compared.
    BakeFile read;
    read.materialHash = Get<uint64_t>(header + 16);
    read.samples.resize(count);
    const char *at = bytes.data() + kBakeFileHeaderBytes;
    for (BakeSample &s : read.samples) {
        float v[kBakeSampleFloats];
        std::memcpy(v, at, sizeof v);
        at += sizeof v;
        s.position = float3{v[0], v[1], v[2]};
        s.uv = float2{v[3], v[4]};
        decoder::Output o;
        std::copy(v + 5, v + kBakeSampleFloats, o.begin());
        s.parameters = decoder::OutputsToParameters(o);
    }
    file = std::move(read);
    return true;
}

} // namespace bake
