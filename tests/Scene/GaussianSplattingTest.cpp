/*
 * Checks what GaussianSplatting::Load returns for the built-in set "test_gs" and for PLY files.
 * The file tests describe a vertex as 14 raw values, which test::SplatPly turns into file
 * contents, Write puts on disk and Load converts back. On that way scales pass through exp,
 * rotations are normalized and reordered, colours are shifted about mid-grey and opacities go
 * through the sigmoid. Load hands over ownership of a raw pointer, so the tests wrap it in a
 * unique_ptr or delete it. Its failures surface as std::runtime_error, whose texts are checked
 * too.
 */
#include "Scene/GaussianSplatting.h"

#include "Internal/MachineLearning/Sigmoid.h"
#include "Scene/Files/PlySupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include <unistd.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using compute::float4;
using test::SplatValues;

// The folder name joins the process id and the running test's name, so tests can reuse file names
// without meeting each other's files, even when run in parallel.
class SplatFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("orvane_splat_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Write(const std::string &name, const std::string &bytes) {
        const fs::path path = folder / name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is returned. Writing a name again replaces the old contents.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    fs::path folder;
};

// The expected values show the input limited to ±50: for -100 the result is about e^-50 = 1.9e-22,
// small but still above zero, and for 100 it rounds to 1.
TEST(Sigmoid, IsTheLogisticFunctionWithoutOverflow) {
    const struct {
        float x, expected;
    } cases[] = {{0.0f, 0.5f},
                 {100.0f, 1.0f / (std::exp(-50.0f) + 1.0f)},
                 {-100.0f, std::exp(-50.0f) / (std::exp(-50.0f) + 1.0f)},
                 {2.0f, 1.0f / (1.0f + std::exp(-2.0f))},
                 {-2.0f, std::exp(-2.0f) / (std::exp(-2.0f) + 1.0f)}};
    for (const auto &c : cases) EXPECT_FLOAT_EQ(nn::sigmoid(c.x), c.expected) << c.x;
    EXPECT_GT(nn::sigmoid(-100.0f), 0.0f);
}

TEST(GaussianSplatting, TestSetIsFixedAndDeterministic) {
    const std::unique_ptr<GaussianSplatting> a(GaussianSplatting::Load("test_gs"));
    const std::unique_ptr<GaussianSplatting> b(GaussianSplatting::Load("test_gs"));
    EXPECT_EQ(a->id, "test_gs");
    ASSERT_EQ(a->splats.size(), 256u);
    ASSERT_EQ(b->splats.size(), 256u);
    // Value by value: the unused fourth lane of a float3 holds whatever the
    // stack held.
    const auto same3 = [](const compute::float3 &x, const compute::float3 &y) { return x.x == y.x && x.y == y.y && x.z == y.z; };
    const auto same4 = [](const compute::float4 &x, const compute::float4 &y) {
        return x.x == y.x && x.y == y.y && x.z == y.z && x.w == y.w;
    };
    for (size_t i = 0; i < 256; ++i) {
        const SplatGaussian &p = a->splats[i], &q = b->splats[i];
        EXPECT_TRUE(same3(p.position, q.position) && same3(p.scale, q.scale) && same4(p.quat, q.quat) &&
                    same4(p.radiance, q.radiance))
            << "splat " << i;
    }
    // Splats 0 to 127 fill one box, with x from -5 to -4.5 and z from 5 to 6. Splats 128 to 255
    // fill another, with x from 5 to 5.5 and z from 0 to 1. The upper ends are excluded because
    // the draws stay below 1.
    for (size_t i = 0; i < 256; ++i) {
        const SplatGaussian &s = a->splats[i];
        const bool first = i < 128;
        const float x0 = first ? -5.0f : 5.0f, ySpan = first ? 6.0f : 4.0f, z0 = first ? 5.0f : 0.0f;
        EXPECT_TRUE(s.position.x >= x0 && s.position.x < x0 + 0.5f) << i;
        EXPECT_TRUE(s.position.y >= 0.0f && s.position.y < ySpan) << i;
        EXPECT_TRUE(s.position.z >= z0 && s.position.z < z0 + 1.0f) << i;
        // Its colours are colours already: no conversion applies.
        EXPECT_EQ(s.radiance.x, first ? 100.0f : 1.0f) << i;
        EXPECT_EQ(s.radiance.w, 1.0f) << i;
        EXPECT_EQ(s.scale.y, first ? 0.05f : 0.04f) << i;
        EXPECT_NEAR(s.quat.x * s.quat.x + s.quat.y * s.quat.y + s.quat.z * s.quat.z + s.quat.w * s.quat.w, 1.0f, 1e-6f);
    }
    // The draws are MT19937(12345) outputs >> 8 times 2^-24, taken as z, y, x.
    std::mt19937 reference(12345u);
    // Shifting by 8 keeps 24 bits, which a float holds exactly, so the scaling adds no rounding.
    // The largest draw is 1 - 2^-24. The standard fixes mt19937's output, so this reference does
    // not depend on the library.
    const auto draw = [&] { return float(reference() >> 8) * 0x1.0p-24f; };
    // Declarators are evaluated left to right, so z takes the first draw, y the second and x the
    // third. Reordering them would assign the draws to the wrong axes.
    const float z = draw() + 5.0f, y = 6.0f * draw(), x = 0.5f * draw() - 5.0f;
    EXPECT_EQ(a->splats[0].position.z, z);
    EXPECT_EQ(a->splats[0].position.y, y);
    EXPECT_EQ(a->splats[0].position.x, x);
}

TEST_F(SplatFiles, LoadsEveryFormat) {
    const std::vector<SplatValues> vertices = {
        // position, log scales, rotation (w, x, y, z), DC color, opacity logit
        {1, 2, 3, 0, std::log(2.0f), std::log(0.5f), 2, 0, 0, 0, 0.1f, 0.2f, 0.3f, 0},
        {-1, 0, 4, 0, 0, 0, 0, 3, 0, 4, -0.5f, 0, 0.5f, 100},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -100}, // all-zero rotation
    };
    // The same vertices and expectations serve all three encodings, so a mistake in byte order or
    // text parsing shows up under the name of its format.
    for (const char *format : {"binary_little_endian", "binary_big_endian", "ascii"}) {
        const std::string path = Write(std::string(format) + ".ply", test::SplatPly(vertices, format));
        const std::unique_ptr<GaussianSplatting> set(GaussianSplatting::Load(path));
        EXPECT_EQ(set->id, path);
        ASSERT_EQ(set->splats.size(), 3u) << format;
        const SplatGaussian &s0 = set->splats[0], &s1 = set->splats[1], &s2 = set->splats[2];
        EXPECT_TRUE(s0.position.x == 1 && s0.position.y == 2 && s0.position.z == 3) << format;
        // Files store the logarithm of each scale: 0 becomes 1, log 2 becomes 2 and log 0.5
        // becomes 0.5.
        EXPECT_FLOAT_EQ(s0.scale.x, 1.0f) << format;
        EXPECT_FLOAT_EQ(s0.scale.y, 2.0f) << format;
        EXPECT_FLOAT_EQ(s0.scale.z, 0.5f) << format;
        // The file puts w first and the set puts it last, so (2, 0, 0, 0) normalizes and reorders
        // to (0, 0, 0, 1).
        EXPECT_TRUE(s0.quat.x == 0 && s0.quat.y == 0 && s0.quat.z == 0 && s0.quat.w == 1) << format;
        EXPECT_FLOAT_EQ(s0.radiance.y, 0.5f + 0.2820948f * 0.2f) << format;
        EXPECT_EQ(s0.radiance.w, 0.5f) << format;
        // (w, x, y, z) = (0, 3, 0, 4) normalizes to x 0.6, z 0.8.
        EXPECT_FLOAT_EQ(s1.quat.x, 0.6f) << format;
        EXPECT_FLOAT_EQ(s1.quat.z, 0.8f) << format;
        EXPECT_EQ(s1.quat.w, 0.0f) << format;
        EXPECT_EQ(s1.radiance.w, 1.0f / (std::exp(-50.0f) + 1.0f)) << format;
        // A zero quaternion has no length to divide by. It must become the identity, since
        // dividing would fill it with NaN.
        EXPECT_TRUE(s2.quat.x == 0 && s2.quat.y == 0 && s2.quat.z == 0 && s2.quat.w == 1) << format;
        EXPECT_GT(s2.radiance.w, 0.0f) << format;
        EXPECT_EQ(set->intensity, 1.0f);
        EXPECT_EQ(set->transform.rotation.w, 1.0f);
    }
    // A file with no vertices is valid and gives an empty set, not an error.
    const std::unique_ptr<GaussianSplatting> none(GaussianSplatting::Load(Write("empty.ply", test::SplatPly({}))));
    EXPECT_TRUE(none->splats.empty());
}

// Files hold the zeroth spherical-harmonic coefficient; a set holds linear
// colour about mid-grey, never negative.
TEST_F(SplatFiles, DCCoefficientsBecomeColour) {
    // The factor 0.2820948 is 1 / (2 sqrt(pi)), so a coefficient of sqrt(pi) adds exactly one half
    // and reaches 1. At -1000 the sum would be about -281.6 and is held at 0.
    const struct {
        float dc, colour;
    } cases[] = {{0.0f, 0.5f},
                 {1.0f, 0.5f + 0.2820948f},
                 {-0.5f, 0.5f - 0.5f * 0.2820948f},
                 {1.7724539f, 1.0f}, // sqrt(pi): white
                 {-1.7724539f, 0.0f},
                 {-1000.0f, 0.0f}};
    std::vector<SplatValues> vertices;
    for (const auto &c : cases) {
        SplatValues v{};
        // Index 6 is the rotation's w, making it the identity. Index 13, the opacity logit, stays
        // 0.
        v[6] = 1.0f;
        // Green gets the negated coefficient, so each row tests both signs at once, and blue stays
        // at mid-grey.
        v[10] = c.dc;
        v[11] = -c.dc;
        v[12] = 0.0f;
        vertices.push_back(v);
    }
    const std::unique_ptr<GaussianSplatting> set(GaussianSplatting::Load(Write("dc.ply", test::SplatPly(vertices))));
    ASSERT_EQ(set->splats.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const float4 &r = set->splats[i].radiance;
        // There is a floor but no ceiling: the row with -1000 expects a green of about 282.6.
        const float mirrored = std::max(0.5f - 0.2820948f * cases[i].dc, 0.0f);
        EXPECT_NEAR(r.x, cases[i].colour, 1e-6f) << cases[i].dc;
        EXPECT_NEAR(r.y, mirrored, 1e-6f) << cases[i].dc;
        EXPECT_EQ(r.z, 0.5f) << cases[i].dc;
        EXPECT_GE(r.x, 0.0f);
        EXPECT_GE(r.y, 0.0f);
        EXPECT_EQ(r.w, 0.5f) << "the opacity logit 0 stays the logistic's 0.5";
    }
}

TEST_F(SplatFiles, FailuresReachTheCaller) {
    // Turns the outcome of a load into a string. A set that loads after all is deleted and
    // reported as "no error", so a failed expectation stays readable. Exceptions of other types
    // are not caught and fail the test.
    const auto message = [](const std::string &path) {
        try {
            delete GaussianSplatting::Load(path);
        } catch (const std::runtime_error &e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message((folder / "missing.ply").string()), "Could not open file " + (folder / "missing.ply").string());
    // This name and the next are looked up relative to the working directory, so neither file may
    // exist there.
    EXPECT_EQ(message("Test_gs"), "Could not open file Test_gs") << "only the exact name is the test set";
    EXPECT_EQ(message("test_gs.ply"), "Could not open file test_gs.ply");

    std::string noOpacity = test::SplatPly({SplatValues{}});
    // The replacement has the same 22 characters, so nothing after it moves and the missing
    // property is the sole difference.
    noOpacity.replace(noOpacity.find("property float opacity"), 22, "property float opacitx");
    EXPECT_NE(message(Write("a.ply", noOpacity)).find("no property 'opacity'"), std::string::npos);

    const std::string good = test::SplatPly({SplatValues{}, SplatValues{}});
    // The header still announces two vertices while the last 30 bytes are gone.
    EXPECT_NE(message(Write("short.ply", good.substr(0, good.size() - 30))).find("data ends early"), std::string::npos);
}

// Damaged copies of a valid file either load or fail with the reader's error;
// none may crash or hang.
TEST_F(SplatFiles, DamagedFilesNeverCrash) {
    const std::string good = test::SplatPly(std::vector<SplatValues>(4, SplatValues{1, 2, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    // A fixed seed makes the 300 damaged files the same on each run, so a failing round can be
    // reproduced.
    std::mt19937 rng(7);
    int failures = 0;
    for (int round = 0; round < 300; ++round) {
        std::string damaged = good;
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) damaged[rng() % damaged.size()] = static_cast<char>(rng());
        // Every third round also cuts the file at a random length, which may be 0 but is below the
        // full size.
        if (round % 3 == 0) damaged.resize(rng() % damaged.size());
        const std::string path = Write("damaged.ply", damaged);
        try {
            std::unique_ptr<GaussianSplatting> set(GaussianSplatting::Load(path));
            // An edit can inflate the vertex count in the header. The set may not hold more splats
            // than the file has bytes.
            EXPECT_LE(set->splats.size(), damaged.size());
        } catch (const std::runtime_error &e) {
            ++failures;
            // With position 0, rfind tests the start of the text alone, so this demands the prefix
            // and not a match somewhere later.
            EXPECT_EQ(std::string(e.what()).rfind("PLY: ", 0), 0u) << e.what();
        }
    }
    // Without this the test would also pass if no round had reached the reader's error path.
    EXPECT_GT(failures, 0);
}

} // namespace
} // namespace orvane
