/*
 * Grades pixels through lookup tables loaded from .cube files and compares them with results
 * computed separately in double precision. The expected path is to encode a color to ACEScct,
 * clamp it to 0..1, look it up in the lattice and decode it again, with alpha left alone. Each
 * test writes its file to a temporary folder, loads it with Compile and sends pixels through
 * Grade. Failed loads are checked through the captured log and through pixels that must come back
 * unchanged.
 */
#include "Internal/LUTTransform.h"

#include "Internal/Support/LogCapture.h"
#include "Internal/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace orvane {
namespace {

using compute::float4;

// ACEScct in double precision, written out independently of the code under test.
double EncodeCct(double u) { return u <= 0.0078125 ? 10.540237426757812 * u + 0.072905533015728 : (std::log2(u) + 9.72) / 17.52; }
// The threshold is the encoded value of 0.0078125, where EncodeCct changes branch: 10.5402 *
// 0.0078125 + 0.0729 is about 0.15525. The two thresholds must match, or the functions would not
// be inverses near the joint.
double DecodeCct(double v) {
    return v <= 0.155251145362854 ? (v - 0.072905533015728) / 10.540237426757812 : std::exp2(17.52 * v - 9.72);
}
double Saturate(double v) { return std::min(1.0, std::max(0.0, v)); }

class LutTransformTest : public ::testing::Test {
protected:
    // Grades in place in one device buffer and waits for the download, since the returned vector
    // is its target.
    std::vector<float4> Grade(const LUTTransform &lut, std::vector<float4> pixels) {
        compute::Buffer<float4> buffer = device.create_buffer<float4>(pixels.size());
        stream << buffer.copy_from(pixels.data()) << lut.Transform(buffer.view()) << buffer.copy_to(pixels.data())
               << compute::synchronize();
        return pixels;
    }

    compute::Device device{"cpu", {}};
    compute::Stream stream = device.create_stream();
    test::TempFolder folder;
    test::LogCapture log;
};

void ExpectNear(float actual, double expected, const char *what, size_t i) {
    // The tolerance is absolute up to a magnitude of 1 and relative above it, so an expected 222
    // may be off by about 0.0044.
    EXPECT_NEAR(actual, expected, 2e-5 * std::max(1.0, std::abs(expected))) << what << " of pixel " << i;
}

TEST_F(LutTransformTest, IdentityCubeLeavesTheInRangeValuesAndClampsTheRest) {
    const std::string path = folder.Write("identity.cube", "TITLE \"identity\"\n"
                                                           "# a comment\n"
                                                           "LUT_3D_SIZE 2\n"
                                                           "DOMAIN_MIN 0 0 0\n"
                                                           "DOMAIN_MAX 1 1 1\n"
                                                           "0 0 0\n1 0 0\n0 1 0\n1 1 0\n"
                                                           "0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    LUTTransform lut;
    lut.Compile(device, path);
    ASSERT_TRUE(lut.Loaded());
    EXPECT_EQ(lut.LatticeSize(), 2u);

    // These are the decoded values of 1 and 0, the ends of the lattice. An input of 1000 therefore
    // comes out as about 222.86 and -1 as about -0.0069, while -0.005 is still in range and
    // passes.
    const double top = std::exp2(7.8), bottom = -0.072905533015728 / 10.540237426757812; // about 222.86 and -0.0069169
    const std::vector<float4> in = {
        {0.0f, 0.18f, 1.0f, 0.5f},        {-0.005f, 0.0078125f, 0.01f, 0.0f}, {10.0f, 100.0f, 222.0f, 1.0f},
        {1000.0f, -1.0f, 0.5f, -3.0f},    {1e-4f, 2.5f, 50.0f, 7.0f},
    };
    const auto out = Grade(lut, in);
    for (size_t i = 0; i < in.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            const double expected = std::min(top, std::max(bottom, double(in[i][c])));
            ExpectNear(out[i][c], expected, "channel", i);
        }
        EXPECT_EQ(out[i].w, in[i].w) << "alpha passes through";
    }
}

TEST_F(LutTransformTest, ThirtyThreePointLatticeIsInterpolatedTrilinearly) {
    // An affine lattice (a channel rotation, scaled and offset in ACEScct space)
    // is reproduced exactly by trilinear interpolation, so every pixel has a
    // closed-form result. Three extra rows beyond 33^3 must be ignored.
    std::ostringstream text;
    // Red runs fastest in the rows, yet each row stores green, blue and red in that order, so a
    // mix-up of the axes changes the result. The values stay within 0.1 to 0.9.
    text << "LUT_3D_SIZE 33\n";
    for (int b = 0; b < 33; ++b)
        for (int g = 0; g < 33; ++g)
            for (int r = 0; r < 33; ++r)
                text << 0.8 * g / 32 + 0.1 << ' ' << 0.8 * b / 32 + 0.1 << ' ' << 0.8 * r / 32 + 0.1 << '\n';
    // A 9 lies far outside the table's values, so any use of these rows would show.
    for (int extra = 0; extra < 3; ++extra) text << "9 9 9\n";
    LUTTransform lut;
    lut.Compile(device, folder.Write("rotate.cube", text.str()));
    ASSERT_EQ(lut.LatticeSize(), 33u);

    std::vector<float4> in;
    // The second and third channels vary differently from the first, so a swapped channel is
    // noticed, and the extremes run past both ends of the lattice.
    for (float v : {-0.5f, 0.0f, 0.001f, 0.02f, 0.18f, 0.7f, 3.0f, 60.0f, 500.0f})
        in.push_back({v, 1.0f - v * 0.3f, v * 0.5f + 0.05f, v});
    const auto out = Grade(lut, in);
    for (size_t i = 0; i < in.size(); ++i) {
        // The clamp acts on the encoded value, before the lookup, because the lattice covers only
        // 0 to 1.
        const double e[3] = {Saturate(EncodeCct(in[i].x)), Saturate(EncodeCct(in[i].y)), Saturate(EncodeCct(in[i].z))};
        ExpectNear(out[i].x, DecodeCct(0.8 * e[1] + 0.1), "red", i);
        ExpectNear(out[i].y, DecodeCct(0.8 * e[2] + 0.1), "green", i);
        ExpectNear(out[i].z, DecodeCct(0.8 * e[0] + 0.1), "blue", i);
        EXPECT_EQ(out[i].w, in[i].w);
    }
}

TEST_F(LutTransformTest, MissingOrEmptyFilesAreLoggedAndLeavePixelsUnchanged) {
    const std::vector<float4> in = {{0.25f, 2.0f, -1.0f, 0.5f}, {300.0f, 0.0f, 1.0f, 1.0f}};
    LUTTransform lut;
    lut.Compile(device, (folder.path / "missing.cube").string());
    EXPECT_NE(log.Text().find("cannot open the given lut file!"), std::string::npos) << log.Text();
    EXPECT_FALSE(lut.Loaded());
    // With no table loaded the pixels must match exactly. The inputs 300 and -1 lie outside the
    // encodable range, so even an identity lookup would have clamped them.
    auto out = Grade(lut, in);
    for (size_t i = 0; i < in.size(); ++i)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(out[i][c], in[i][c]);

    log.Clear();
    // A declared size without any rows does not count as a table.
    lut.Compile(device, folder.Write("empty.cube", "TITLE \"no rows\"\nLUT_3D_SIZE 2\n"));
    EXPECT_NE(log.Text().find("no lut data"), std::string::npos) << log.Text();
    EXPECT_FALSE(lut.Loaded());

    // A loaded transform keeps its table when a later file fails.
    lut.Compile(device, folder.Write("two.cube", "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n"));
    // This file has no size line, so the lattice size of 2 checked below has to come from its 8 =
    // 2^3 rows.
    ASSERT_TRUE(lut.Loaded());
    lut.Compile(device, (folder.path / "missing.cube").string());
    EXPECT_TRUE(lut.Loaded());
    EXPECT_EQ(lut.LatticeSize(), 2u);
}

} // namespace
} // namespace orvane
