// The Ptex atlas loader on files the test writer makes: mixed face sizes,
// every data type, constant, zipped, difference-zipped and tiled faces,
// the cell layout and borders, and damaged files, which fail with a reason
// and never crash.

#include "pixkit/Error.h"
#include "pixkit/Ptex.h"
#include "platform/vendor/pixkit/PtexTestWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace orvane::image {
namespace {

using test::PtexTestFace;
using test::PtexTestWriter;

// Silences the error handler for each test and puts the earlier one back afterwards. All files of
// a test go through one path, which carries the process id so that tests running side by side
// don't overwrite each other, and which TearDown removes.
class PtexTest : public ::testing::Test {
protected:
    void SetUp() override { previous = SetErrorHandler([](const char *) {}); }
    void TearDown() override {
        SetErrorHandler(previous);
        std::remove(path.c_str());
    }

    // Replaces the file's former content and returns the path, so a call can stand directly inside
    // LoadPtexAtlas.
    const std::string &Write(const std::vector<uint8_t> &bytes) {
        PtexTestWriter::Save(path, bytes);
        return path;
    }
    ErrorHandler previous;
    const std::string path = PtexTestWriter::TempPath("orvane_ptex_test.ptx");
};

// Reads one float from the byte buffer, whose rows are interleaved by channel; memcpy avoids a
// misaligned read. With width 640 and 4 channels, (11, 1, 2) starts at byte ((640 + 11) * 4 + 2) *
// 4 = 10424. Nothing checks the range, so callers must stay inside the atlas.
float At(const PtexAtlasData &a, uint32_t x, uint32_t y, uint32_t c) {
    float v;
    std::memcpy(&v, &a.pixels[((size_t{y} * a.width + x) * a.channels + c) * 4u], 4);
    return v;
}

// A face of 2^ulog x 2^vlog texels: red = s, green = t at texel centres,
// blue a constant per face.
PtexTestFace Ramp(uint8_t ulog, uint8_t vlog, float blue) {
    PtexTestFace f;
    f.ulog = ulog;
    f.vlog = vlog;
    const uint32_t w = 1u << ulog, h = 1u << vlog;
    // Row by row, as the writer indexes texels. For ulog 2 red runs 0.125, 0.375, 0.625, 0.875.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            f.texels.insert(f.texels.end(), {(x + 0.5f) / w, (y + 0.5f) / h, blue});
    return f;
}

TEST_F(PtexTest, MixedFacesIntoCells) {
    for (uint32_t dataType : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << "data type " << dataType);
        // Rounding to 8 bits is off by up to half a step, 0.5 / 255 or about 0.002, which the
        // tighter limit would reject.
        const float tolerance = dataType == 0 ? 2.5e-3f : 1e-3f;
        PtexTestWriter w;
        w.dataType = dataType;
        w.faces.push_back(Ramp(2, 2, 0.25f));                                  // 4 x 4
        w.faces.push_back(PtexTestFace{3, 3, true, {0.5f, 0.75f, 1.0f}});      // constant 8 x 8
        w.faces.push_back(Ramp(1, 3, 0.5f));                                   // 2 x 8
        PtexTestFace tiled = Ramp(3, 3, 0.75f);                                // 8 x 8, 2 x 2 tiles
        // Tiles of 4 x 4 texels, so the 8 x 8 face has two each way.
        tiled.tileLog = 2;
        w.faces.push_back(tiled);
        PtexTestFace diff = Ramp(3, 3, 0.75f);
        // Differences exist for the integer types only; for half and float this face is zipped
        // plainly, and the comparison with the tiled one still holds.
        diff.differences = dataType <= 1;
        w.faces.push_back(diff);
        PtexAtlasData a;
        ASSERT_TRUE(LoadPtexAtlas(Write(w.Bytes()), a, 2)) << LastError();
        // The largest face (8) plus the border sets the cell: 10 texels.
        const uint32_t cell = 10, inner = 8;
        // A row is 64 cells wide even when only five are used.
        EXPECT_EQ(a.width, 64u * cell);
        EXPECT_EQ(a.height, cell);
        EXPECT_EQ(a.channels, 4u) << "three channels become four";
        ASSERT_EQ(a.faces.size(), 5u);
        // x is where the cell starts, border included, while width and height are the face's own 2
        // x 8 and not the 8 x 8 area it fills.
        EXPECT_EQ(a.faces[2].x, 2u * cell);
        EXPECT_EQ(a.faces[2].width, 2u);
        EXPECT_EQ(a.faces[2].height, 8u);
        for (uint32_t j = 0; j < cell; ++j)
            for (uint32_t i = 0; i < cell; ++i) {
                EXPECT_NEAR(At(a, cell + i, j, 0), 0.5f, tolerance) << "constant face fills its cell";
                EXPECT_NEAR(At(a, cell + i, j, 2), 1.0f, tolerance);
                EXPECT_EQ(At(a, 3 * cell + i, j, 3), 1.0f) << "alpha";
                // Tiled and difference-zipped faces decode as the plain ones would.
                EXPECT_NEAR(At(a, 3 * cell + i, j, 0), At(a, 4 * cell + i, j, 0), 1e-6f);
                EXPECT_NEAR(At(a, 3 * cell + i, j, 1), At(a, 4 * cell + i, j, 1), 1e-6f);
            }
        // Content texels reproduce the ramp where the face's texel centres
        // surround them; borders repeat the content's edge.
        for (uint32_t face : {0u, 3u}) {
            const uint32_t x0 = face * cell;
            const uint32_t faceWidth = face == 0 ? 4 : 8;
            for (uint32_t c = 0; c < inner; ++c) {
                const float s = (c + 0.5f) / inner;
                // Face 0 stretches 4 texels over 8, so c = 0 gives s = 0.0625, which lies before
                // its first centre at 0.125 and has no neighbour to blend with. For face 3 the
                // limit is 0.0625 itself, and no texel is skipped.
                if (s < 0.5f / faceWidth || s > 1.0f - 0.5f / faceWidth) continue;
                // The 1 steps over the border. Red varies only along x and green only along y, so
                // any content row or column, here the fifth, will do.
                EXPECT_NEAR(At(a, x0 + 1 + c, 5, 0), s, tolerance) << "face " << face << " texel " << c;
                EXPECT_NEAR(At(a, x0 + 5, 1 + c, 1), s, tolerance) << "face " << face << " texel " << c;
            }
            for (uint32_t c = 0; c < cell; ++c) {
                // Clamping covers the corners too: c = 0 compares with row 1 and c = 9 with row 8.
                // Equality is exact because a border texel is a copy.
                EXPECT_EQ(At(a, x0, c, 0), At(a, x0 + 1, std::clamp(c, 1u, inner), 0));
                EXPECT_EQ(At(a, x0 + cell - 1, c, 1), At(a, x0 + inner, std::clamp(c, 1u, inner), 1));
            }
        }
    }
}

// Many faces: rows of 64 cells; one and two channels stay as they are.
TEST_F(PtexTest, RowsAndChannels) {
    // Three channels are absent here because they are widened to four, which the test above
    // checks.
    for (uint16_t channels : {uint16_t{1}, uint16_t{2}, uint16_t{4}}) {
        PtexTestWriter w;
        w.channels = channels;
        for (int f = 0; f < 70; ++f)
            w.faces.push_back(PtexTestFace{0, 0, true, std::vector<float>(channels, static_cast<float>(f) / 70.0f)});
        PtexAtlasData a;
        ASSERT_TRUE(LoadPtexAtlas(Write(w.Bytes()), a, 2)) << LastError();
        EXPECT_EQ(a.channels, channels);
        // One texel plus its border makes a cell of 3, and 70 faces need two rows.
        EXPECT_EQ(a.width, 64u * 3u);
        EXPECT_EQ(a.height, 2u * 3u);
        EXPECT_EQ(a.faceCount, 70u);
        // Face 65 is the second cell of the second row, so it starts at (3, 3) and its only
        // content texel is at (4, 4).
        EXPECT_EQ(a.faces[65].x, 3u);
        EXPECT_EQ(a.faces[65].y, 3u);
        EXPECT_NEAR(At(a, 4, 4, channels - 1), 65.0f / 70.0f, 1e-6f);
    }
}

TEST_F(PtexTest, RefusesWhatItCannotRead) {
    PtexAtlasData a;
    EXPECT_FALSE(LoadPtexAtlas("/textures/skin.ptx", a, 2));
    EXPECT_NE(LastError().find("/textures/skin.ptx"), std::string::npos);
    EXPECT_EQ(a.width, 0u);
    EXPECT_TRUE(a.pixels.empty());

    PtexTestWriter good;
    good.faces.push_back(Ramp(2, 2, 0.5f));
    struct Case {
        const char *what, *reason;
        std::vector<uint8_t> bytes;
    };
    // Each case changes one thing in a file that is otherwise good, and the reason must appear in
    // the message, so a refusal on other grounds doesn't pass.
    std::vector<Case> cases;
    PtexTestWriter triangles = good;
    triangles.meshType = 0;
    cases.push_back({"triangle mesh", "triangle", triangles.Bytes()});
    PtexTestWriter version = good;
    version.version = 2;
    cases.push_back({"version", "version", version.Bytes()});
    std::vector<uint8_t> magic = good.Bytes();
    magic[0] = 'X';
    cases.push_back({"magic", "not a Ptex file", magic});
    std::vector<uint8_t> truncated = good.Bytes();
    // The header still counts the five lost bytes, so the last face's data runs beyond the file.
    truncated.resize(truncated.size() - 5);
    cases.push_back({"truncated", "past the end", truncated});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A stale width shows that the failed load resets the atlas rather than leaving it as it
        // was.
        a.width = 7;
        EXPECT_FALSE(LoadPtexAtlas(Write(c.bytes), a, 2));
        EXPECT_NE(LastError().find(c.reason), std::string::npos) << LastError();
        EXPECT_EQ(a.width, 0u);
        EXPECT_TRUE(a.pixels.empty());
    }
}

// Every truncation and every byte flipped: a failure leaves the atlas
// empty, a success is a whole atlas; nothing crashes.
TEST_F(PtexTest, DamageNeverCrashes) {
    PtexTestWriter w;
    // Two bytes per component, with a zipped, a constant and a tiled face, to take the damage
    // through several decoding paths.
    w.dataType = 1;
    w.faces.push_back(Ramp(2, 1, 0.5f));
    w.faces.push_back(PtexTestFace{0, 0, true, {0.1f, 0.2f, 0.3f}});
    PtexTestFace tiled = Ramp(2, 2, 0.25f);
    tiled.tileLog = 1;
    w.faces.push_back(tiled);
    const std::vector<uint8_t> bytes = w.Bytes();
    const auto check = [&](const std::vector<uint8_t> &damaged) {
        PtexAtlasData a;
        if (LoadPtexAtlas(Write(damaged), a, 2))
            EXPECT_EQ(a.pixels.size(), size_t{a.width} * a.height * a.channels * 4u);
        else
            EXPECT_TRUE(a.pixels.empty());
    };
    // Starts at the empty file and stops one byte short of the whole one.
    for (size_t n = 0; n < bytes.size(); ++n) check(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n));
    for (size_t i = 0; i < bytes.size(); ++i)
        for (uint8_t flip : {uint8_t{0xFF}, uint8_t{0x80}}) {
            // A fresh copy each time keeps the damage to a single byte. 0xFF inverts all its bits
            // and 0x80 only the highest, so 0x01 becomes 0xFE and then 0x81.
            std::vector<uint8_t> damaged = bytes;
            damaged[i] ^= flip;
            check(damaged);
        }
}

} // namespace
} // namespace orvane::image
