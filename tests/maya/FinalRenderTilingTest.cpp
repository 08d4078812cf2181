// The final render's tiling and AOV buffers, through a render core whose
// downloads encode where each pixel lies: red the image column, green the
// image row, blue the AOV's position.

#include "Support/MayaPluginFixture.h"

#include "plugin/FinalRender.h"

#include "maya/MSelectionList.h"

#include <algorithm>

namespace orvane::test {
namespace {

// What a render's cores did; the plug-in destroys its core at the end of the
// render, so the test keeps this.
struct CoreRecord {
    std::vector<std::string> names; // the core's AOV names, in its order
    // Holds the tile sizes the render asked for, not the 4 x 4 the base class gets.
    std::vector<std::pair<uint32_t, uint32_t>> resizes;
    // Gains one entry per Sample call, so with one sample per tile its length is the tile count.
    std::vector<compute::float4> frames;
};

class PositionCore : public RenderCore {
public:
    PositionCore(INTEGRATOR_TYPE type, CoreRecord &record) : RenderCore(type), record(record) {}
    // Keeps the requested size for DownloadPixels, which fills a buffer of that size although the
    // base class allocates 4 x 4. The names are read after the base call because that call sets up
    // the AOV table.
    bool Resize(uint32_t w, uint32_t h) override {
        record.resizes.emplace_back(w, h);
        tileWidth = w;
        tileHeight = h;
        const bool sized = RenderCore::Resize(4, 4); // the AOV table, without full-size buffers
        GetAOVNames(record.names);
        return sized;
    }
    BuildResult FullyRebuild() override {
        BuildResult r;
        r.success = true;
        return r;
    }
    bool IsSamplingReady(bool) override { return true; }
    bool Sample(uint32_t, uint32_t) override {
        record.frames.push_back(camera->frame);
        return true;
    }
    bool DownloadPixels(void *destination, const std::string &aovName) override {
        std::vector<std::string> names;
        GetAOVNames(names);
        // A name the core does not have gives names.size(), one past the last position, which the
        // blue check of the tiling test cannot match.
        const float k = static_cast<float>(std::find(names.begin(), names.end(), aovName) - names.begin());
        // Before the first sample the frame stands for the whole image: origin 0, 0 and extent 1,
        // 1.
        const compute::float4 f = record.frames.empty() ? compute::float4{0, 0, 1, 1} : record.frames.back();
        auto *out = static_cast<float *>(destination);
        // The frame's origin is a fraction of the image, so this is the tile's first column and
        // row. A frame starting at 0.668 of a 1000-wide image gives x0 = 668, and the tile's third
        // pixel then carries red 670.
        const float x0 = f.x * static_cast<float>(imageWidth), y0 = f.y * static_cast<float>(imageHeight);
        for (uint32_t y = 0; y < tileHeight; ++y)
            for (uint32_t x = 0; x < tileWidth; ++x) {
                float *p = out + (size_t{y} * tileWidth + x) * 4;
                p[0] = x0 + static_cast<float>(x);
                p[1] = y0 + static_cast<float>(y);
                p[2] = k;
                p[3] = 1.0f;
            }
        return true;
    }

    CoreRecord &record;
    uint32_t tileWidth = 0, tileHeight = 0;
};

class FinalRenderTiling : public MayaPluginTest {
protected:
    void SetUp() override {
        MayaPluginTest::SetUp();
        // A new core clears the record, so after several renders it describes the last core
        // created. The record lives in the fixture because the core keeps a reference to it and is
        // gone by the time a test reads it.
        SetRenderCoreFactory([this](INTEGRATOR_TYPE type, bool) {
            record = CoreRecord();
            ++cores;
            return std::make_unique<PositionCore>(type, record);
        });
        MObject g = Globals();
        fakemaya::SetStringArray(g, "AOVs", {"Beauty", "Diffuse Direct", "Specular Indirect", "Crypto Prim"});
        AddCamera("camera1", compute::float3{0.0f, 0.0f, 4.0f});
    }
    CoreRecord record;
    // Counts factory calls, which lets a test show that a refused render never created a core.
    int cores = 0;
};

TEST_F(FinalRenderTiling, TilesCoverEveryPixelOfEveryAOVOnce) {
    struct Case {
        uint32_t width, height;
        uint32_t columns, rows, tileWidth, tileHeight;
    };
    // Tile sizes are rounded up, so the last column or row may reach past the image: 2 x 1025 =
    // 2050 for 2049, 3 x 334 = 1002 for 1000, 3 x 1667 = 5001 for 5000. The surplus must be cut
    // off when a tile is copied. 2048 itself still fits in one tile.
    const Case cases[] = {
        {2048, 2048, 1, 1, 2048, 2048},
        {2049, 2048, 2, 1, 1025, 2048},
        {1000, 5000, 3, 3, 334, 1667}, // the last column covers x 668 to 1000
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ASSERT_TRUE(RenderFrame(c.width, c.height, "camera1"));
        ASSERT_FALSE(record.resizes.empty());
        EXPECT_EQ(record.resizes.back(), std::make_pair(c.tileWidth, c.tileHeight));
        EXPECT_EQ(record.frames.size(), size_t{c.columns} * c.rows);
        ASSERT_EQ(aovs.size(), record.names.size());
        ASSERT_GE(aovs.size(), 4u);
        for (size_t k = 0; k < aovs.size(); ++k) {
            const AOV_Buffer &b = aovs[k];
            ASSERT_EQ(b.pixels.size(), size_t{c.width} * c.height * 4);
            // Mismatches are counted and reported once per AOV, since an expectation per pixel
            // could print millions of failures.
            size_t wrong = 0;
            for (uint32_t y = 0; y < c.height; ++y)
                for (uint32_t x = 0; x < c.width; ++x) {
                    const float *p = &b.pixels[(size_t{y} * c.width + x) * 4];
                    // Exact comparison works because whole numbers of this size are exact in a
                    // float. Alpha matters at pixel 0, 0 of AOV 0, where the other three values
                    // are zero and could not be told from a pixel left at zero.
                    if (p[0] != x || p[1] != y || p[2] != k || p[3] != 1.0f) ++wrong;
                }
            EXPECT_EQ(wrong, 0u) << "AOV " << k;
        }
    }
}

TEST_F(FinalRenderTiling, AOVBuffersCarryDisplayNamesIdsAndManifests) {
    ASSERT_TRUE(RenderFrame(8, 8, "camera1"));
    ASSERT_EQ(aovs.size(), record.names.size());
    ASSERT_EQ(record.names.front(), "beauty");
    size_t manifests = 0;
    for (size_t i = 0; i < aovs.size(); ++i) {
        SCOPED_TRACE(record.names[i]);
        EXPECT_EQ(aovs[i].id, static_cast<int32_t>(i));
        // The first AOV, the beauty, has an empty name in its buffer; the others carry the display
        // form of the core's name.
        EXPECT_EQ(aovs[i].name, i == 0 ? std::string() : AOVDisplayName(record.names[i]));
        const bool crypto = record.names[i] == "crypto_prim";
        EXPECT_EQ(aovs[i].cryptoName, crypto ? "crypto_prim" : "");
        EXPECT_EQ(aovs[i].manifest.empty(), !crypto);
        manifests += crypto;
        EXPECT_EQ(aovs[i].width, 8u);
    }
    // Without this count the loop would also pass if the Cryptomatte AOV had never reached the
    // core.
    EXPECT_EQ(manifests, 1u);
    // The Render View shows the beauty.
    const auto &view = fakemaya::RenderView();
    ASSERT_EQ(view.pixels.size(), aovs[0].pixels.size());
    EXPECT_EQ(view.pixels, aovs[0].pixels);
}

TEST_F(FinalRenderTiling, DisplayNameRules) {
    // A trailing "_d_*" becomes "_direct", "_i_*" becomes "_indirect" and a bare "_*" is dropped;
    // names without the wildcard stay as they are.
    const std::pair<const char *, const char *> cases[] = {
        {"diffuse_d_*", "diffuse_direct"}, {"specular_i_*", "specular_indirect"}, {"beauty", "beauty"},
        {"crypto_prim", "crypto_prim"},    {"emission_*", "emission"},           {"albedo", "albedo"},
    };
    for (const auto &[core, display] : cases) EXPECT_EQ(AOVDisplayName(core), display) << core;
}

TEST_F(FinalRenderTiling, RefusedSizesAndBackendsWarn) {
    // A zero size renders nothing.
    ASSERT_TRUE(RenderFrame(0, 16, "camera1"));
    // RenderFrame still reports success for the refused size, so the core count and the warning
    // are what show the refusal.
    EXPECT_EQ(cores, 0);
    ASSERT_FALSE(fakemaya::WarningLines().empty());
    EXPECT_NE(fakemaya::WarningLines().back().find("0 x 16"), std::string::npos);
    // A backend outside the table is the first one, with a warning.
    MSelectionList list;
    list.add(GLOBAL_NODE);
    MObject g;
    list.getDependNode(0, g);
    fakemaya::SetInt(g, "backendType", 9);
    ASSERT_TRUE(RenderFrame(4, 4, "camera1"));
    EXPECT_NE(fakemaya::WarningLines().back().find("backendType 9"), std::string::npos);
    EXPECT_EQ(RenderCore::Backend(), "dx");
}

} // namespace
} // namespace orvane::test
