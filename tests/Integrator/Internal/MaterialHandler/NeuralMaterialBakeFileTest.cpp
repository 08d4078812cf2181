// The bake file: what is written reads back bit for bit, the parameters sit
// in the decoder's output order, and the reader refuses every truncated or
// damaged file with a reason, leaving its target as it was.

#include "Integrator/Internal/MaterialHandler/NeuralMaterialBakeFile.h"

#include "Internal/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;

// Samples whose every field differs, thinWalled alternating.
bake::BakeFile SampleFile(size_t count) {
    // Built through OutputsToParameters and not DecodeOutputs, so the values may leave the 0 to 1
    // range: sample 0 starts at -0.5 and slot 36 of sample 36 is 3636 * 0.001 - 0.5 = 3.136.
    bake::BakeFile file;
    // Eight different bytes with the top bit set, so a hash cut to 32 bits would not compare
    // equal.
    file.materialHash = 0xfedcba9876543210ull;
    for (size_t i = 0; i < count; ++i) {
        decoder::Output o;
        for (size_t k = 0; k < o.size(); ++k) o[k] = static_cast<float>(i * 100 + k) * 0.001f - 0.5f;
        // Slot 30 is thinWalled, a flag, so it gets a plain 0 or 1 in place of the ramp.
        o[30] = (i % 2) ? 1.0f : 0.0f;
        const float f = static_cast<float>(i);
        // Sample 0 gets y = -0.0f, whose sign == would not notice but a byte comparison does.
        file.samples.push_back({float3{f, -f, 0.5f * f}, float2{0.25f * f, 1.0f - f}, decoder::OutputsToParameters(o)});
    }
    return file;
}

// Binary mode keeps every byte as stored. A file that cannot be opened gives an empty string.
std::string Bytes(const std::string &path) {
    std::ifstream in{path, std::ios::binary};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string &path, const std::string &bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // reader opens it. Truncation matters because the cases share one path: the 881-byte case must
    // leave no tail behind the next one.
    std::ofstream{path, std::ios::binary | std::ios::trunc}.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(NeuralMaterialBakeFileTest, WhatIsWrittenReadsBackBitForBit) {
    test::TempFolder temp;
    const std::string path = temp.Path("made/by/the/writer/mat_1.ksmat");
    // All three counts go to the same path, so the second and third writes also replace an
    // existing file.
    for (const size_t count : {size_t{0}, size_t{1}, size_t{37}}) {
        SCOPED_TRACE(count);
        const bake::BakeFile written = SampleFile(count);
        std::string error;
        ASSERT_TRUE(bake::WriteBakeFile(path, written, error)) << error;
        // Header, samples and checksum: 168 bytes are 42 floats, 3 of position, 2 of uv and 37
        // decoder outputs. For 37 samples that is 32 + 6216 + 8 = 6256.
        EXPECT_EQ(std::filesystem::file_size(path), 32u + 168u * count + 8u);
        bake::BakeFile read;
        ASSERT_TRUE(bake::ReadBakeFile(path, read, error)) << error;
        EXPECT_EQ(read.materialHash, written.materialHash);
        ASSERT_EQ(read.samples.size(), count);
        for (size_t i = 0; i < count; ++i) {
            const bake::BakeSample &a = read.samples[i], &b = written.samples[i];
            // Only the 12 and 8 bytes of the components are compared, so padding in the vector
            // types would not matter.
            EXPECT_EQ(std::memcmp(&a.position, &b.position, 12), 0) << i;
            EXPECT_EQ(std::memcmp(&a.uv, &b.uv, 8), 0) << i;
            EXPECT_EQ(decoder::ParametersToOutputs(a.parameters), decoder::ParametersToOutputs(b.parameters)) << i;
            EXPECT_EQ(a.parameters.thinWalled, b.parameters.thinWalled) << i;
        }
    }
    // Nothing is left beside the file.
    size_t entries = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(temp.Path("made/by/the/writer"))) ++entries;
    EXPECT_EQ(entries, 1u);
}

// The stored parameters are the decoder's outputs: decoding what the file
// holds for in-range values gives the parameters back.
TEST(NeuralMaterialBakeFileTest, ParametersAreStoredInTheDecodersOutputOrder) {
    decoder::Output o;
    // Distinct values from 0.025 to 0.925, so two swapped slots would show and none leaves the 0
    // to 1 range.
    for (size_t k = 0; k < o.size(); ++k) o[k] = static_cast<float>(k + 1) / 40.0f;
    // The ramp would put 31 / 40 = 0.775 here, which a flag cannot give back.
    o[30] = 1.0f;
    const StandardMaterialParameters p = decoder::DecodeOutputs(o);
    EXPECT_EQ(decoder::ParametersToOutputs(p), o);
    const StandardMaterialParameters back = decoder::OutputsToParameters(o);
    EXPECT_EQ(decoder::ParametersToOutputs(back), o);
    EXPECT_EQ(back.baseColor.x, o[2]);
    EXPECT_EQ(back.subsurfaceAnisotropy, o[36]);
    EXPECT_TRUE(back.thinWalled);
}

TEST(NeuralMaterialBakeFileTest, ReaderRefusesTruncatedOrDamagedFiles) {
    test::TempFolder temp;
    const std::string good = temp.Path("good.ksmat"), bad = temp.Path("bad.ksmat");
    std::string error;
    ASSERT_TRUE(bake::WriteBakeFile(good, SampleFile(5), error)) << error;
    const std::string whole = Bytes(good);
    // The offsets and the byte counts in the reasons below rest on these 880 bytes. Stopping here
    // also keeps the edits from indexing into an empty string.
    ASSERT_EQ(whole.size(), 32u + 5u * 168u + 8u);

    auto flip = [](size_t at, unsigned char bit) {
        // XOR with a nonzero mask changes the byte whatever it held.
        return [=](std::string &b) { b[at] = static_cast<char>(b[at] ^ bit); };
    };
    auto put64 = [](size_t at, uint64_t v) { return [=](std::string &b) { std::memcpy(&b[at], &v, 8); }; };
    auto cut = [](size_t size) { return [=](std::string &b) { b.resize(size); }; };
    struct Case {
        const char *name;
        std::function<void(std::string &)> damage;
        const char *reason;
    };
    // Header offsets used here: magic at 0, version at 8, floats per sample at 12, hash at 16,
    // sample count at 24. Flips give 1 ^ 2 = 3 and 42 ^ 1 = 43. Every edit also upsets the
    // checksum, so the reader must test header fields and length first to give these reasons. The
    // limit on the count must come before the size is computed: 2^60 * 168 does not fit in 64
    // bits.
    const std::vector<Case> cases = {
        {"empty", cut(0), "truncated: 0 bytes"},
        {"half a header", cut(20), "truncated: 20 bytes"},
        {"header alone", cut(40), "truncated: 40 bytes where 5 samples take 880"},
        {"half the samples", cut(32 + 2 * 168 + 80), "truncated"},
        {"checksum cut", cut(whole.size() - 1), "truncated"},
        {"a byte more", [](std::string &b) { b.push_back('\0'); }, "damaged: 881 bytes"},
        {"magic", flip(3, 0x20), "not a bake file"},
        {"version", flip(8, 0x02), "version 3, only 1 is read"},
        {"sample layout", flip(12, 0x01), "43 floats per sample, 42 expected"},
        {"one sample more", put64(24, 6), "truncated: 880 bytes where 6 samples take 1048"},
        {"a count beyond any file", put64(24, uint64_t{1} << 60), "more than the 1048576 a bake file holds"},
        {"the hash", flip(17, 0x10), "the checksum does not match"},
        {"a sample's bit", flip(32 + 3 * 168 + 77, 0x04), "the checksum does not match"},
        {"the checksum", flip(whole.size() - 3, 0x80), "the checksum does not match"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = whole;
        c.damage(bytes);
        Write(bad, bytes);
        // Two samples against the file's five, so a reader that fills its target before refusing
        // is caught.
        bake::BakeFile target = SampleFile(2);
        // Otherwise the message of the case before could satisfy the checks.
        error.clear();
        EXPECT_FALSE(bake::ReadBakeFile(bad, target, error));
        EXPECT_NE(error.find("bake file " + bad + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // Left as it was.
        EXPECT_EQ(target.samples.size(), 2u);
        EXPECT_EQ(target.materialHash, SampleFile(0).materialHash);
    }
    bake::BakeFile target;
    EXPECT_FALSE(bake::ReadBakeFile(temp.Path("missing.ksmat"), target, error));
    EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
    // The good file still reads.
    EXPECT_TRUE(bake::ReadBakeFile(good, target, error)) << error;
}

TEST(NeuralMaterialBakeFileTest, WriterThatCannotWriteSaysWhyAndKeepsTheOldFile) {
    test::TempFolder temp;
    std::string error;
    // A plain file stands where the folder should go, so creating the folder fails whatever the
    // permissions.
    const std::string blocker = temp.Write("a-file", "x");
    EXPECT_FALSE(bake::WriteBakeFile(blocker + "/mat_1.ksmat", SampleFile(1), error));
    EXPECT_NE(error.find("cannot create its folder"), std::string::npos) << error;

    // Over the sample limit: refused before anything is written.
    const std::string path = temp.Path("mat_2.ksmat");
    ASSERT_TRUE(bake::WriteBakeFile(path, SampleFile(3), error)) << error;
    const std::string before = Bytes(path);
    bake::BakeFile huge;
    // One over the limit; the samples keep their default values, since only the count matters.
    huge.samples.resize(size_t{bake::kMaxBakeSamples} + 1);
    EXPECT_FALSE(bake::WriteBakeFile(path, huge, error));
    EXPECT_NE(error.find("more than the 1048576"), std::string::npos) << error;
    // A writer that opened the path before checking the count would already have emptied the old
    // file.
    EXPECT_EQ(Bytes(path), before);
}

} // namespace
} // namespace orvane
