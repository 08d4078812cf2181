/*
 * Checks which of a scene's textures reach the device, in which slot, at which mip level, and what
 * they cost against the memory budget. Helpers for tile names and tile coordinates are tested on
 * their own. Most scene tests go through Fixture, which builds small materials and lights, runs
 * the texture build and exposes the slots, images, levels and result. Its resource and level map
 * are not reset by Build(), so entries a test writes beforehand stand for the leftovers of an
 * earlier build. The last two tests call the single-texture upload directly.
 */
#include "RenderCore/Internal/DeviceBuild/TextureBuild.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Support/LogCapture.h"
#include "RenderCore/BuildResult.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/ShaderGraph/BSDFNode.h"
#include "Scene/ShaderGraph/ExecutableNode.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/Light.h"
#include "Scene/Scene.h"
#include "Scene/Textures/Texture.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Image.h>
#include <orvane/compute/Stream.h>
#include <orvane/compute/Volume.h>

#include "RenderCore/Support/TexturedSurface.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvane {
namespace {

using compute::uint2;

// Nodes that name a fixed list of textures: a surface root for materials and
// a plain node for light graphs.
class TexturedPattern : public ExecutableNode {
public:
    using ExecutableNode::ExecutableNode;
    // The static local gives the returned reference a lifetime beyond the call.
    const std::string &TypeToken() const override {
        static const std::string token = "texture_build_pattern";
        return token;
    }
    // Appends after whatever the list already holds, so a caller can gather the textures of
    // several nodes in one list.
    void GetTextureList(std::vector<std::string> &list) const override {
        list.insert(list.end(), textures.begin(), textures.end());
    }
    std::vector<std::string> textures;
};
// Runs during static initialisation, ahead of the tests, so that a light graph can create the node
// from the same token that TypeToken() returns.
const node_registry::AutoRegister patternRegistration{
    "texture_build_pattern", [](const std::string &n) -> ShaderNode * { return new TexturedPattern(n); }};

bool Same(uint2 a, uint2 b) { return a.x == b.x && a.y == b.y; }

// Bytes 0, 1, 2, ... (mod 251), so every level holds different values.
std::shared_ptr<Texture> MakeTexture(const std::string &name, uint32_t w, uint32_t h, uint32_t levels = 0,
                                     TEXTURE_TYPE type = TEXTURE_TYPE_RGBA8, size_t bytes = 0) {
    // With bytes left at 0 the size covers level 0 and `levels` further ones: an R8 texture of 8 x
    // 4 with 2 further levels needs 32 + 8 + 2 = 42 bytes. A caller passes its own size to make a
    // texture whose data is too short.
    if (bytes == 0) {
        for (uint32_t l = 0; l <= levels; ++l) bytes += size_t{w >> l} * (h >> l) * (type == TEXTURE_TYPE_R8 ? 1 : 4);
    }
    std::vector<uint8_t> data(bytes);
    // A period of 251 does not divide the power-of-two level sizes. After a 4096 x 4 level of one
    // byte per texel the next level starts at 16384 mod 251 = 69, whereas a period of 256 would
    // start it at 0 again and hide a wrong offset.
    for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(i % 251);
    return std::shared_ptr<Texture>{Texture::CreateFromData(name, data.data(), data.size(), w, h, levels, type, true)};
}

// One scene with its device state. The stream is created from the device in a member initialiser,
// so the device has to stay declared before it.
struct Fixture {
    Fixture() { resource.textures.textureBindless = std::make_shared<compute::BindlessArray>(64); }

    void AddMaterial(const std::string &name, std::vector<std::string> textures) {
        std::shared_ptr<GraphMaterial> material = GraphMaterial::Create(name);
        // The cast to a reference throws if the registry hands out another type, so a wrong
        // registration stops the test here.
        dynamic_cast<test::TexturedSurface &>(*material->CreateNode(test::TexturedSurface::kToken, "root")).textures =
            std::move(textures);
        material->SetRoot("root");
        scene.AddMaterial(material);
    }
    // No root is set, unlike for materials; the textures of the light's node are expected in the
    // build all the same.
    void AddLight(const std::string &name, std::vector<std::string> textures) {
        auto light = Light::CreateLight(name);
        dynamic_cast<TexturedPattern &>(*light->CreateNode("texture_build_pattern", name + "_map")).textures =
            std::move(textures);
        scene.AddLight(light);
    }
    // The budget is set on the result first because the build charges each texture against it. The
    // default is large enough never to bind here.
    void Build(uint64_t budget = UINT64_MAX) {
        ResetBuildBudget(result, budget);
        BuildTextures(scene, resource, device, stream, &result, lod);
    }
    // Copied into a sorted map so that comparisons and failure output do not depend on the order
    // of the resource's own container.
    std::map<std::string, uint32_t> Slots() const {
        return {resource.textures.textureSlots.begin(), resource.textures.textureSlots.end()};
    }

    Scene scene{"textures", false};
    DeviceResource resource;
    compute::Device device{"cpu", compute::DeviceConfig{}};
    compute::Stream stream = device.create_stream();
    BuildResult result;
    ResourceLOD lod;
};

// The marker is replaced wherever it occurs, in upper or lower case, and a name without the
// bracketed marker comes back unchanged. Recognising a tiled name is looser: the bare word is
// enough, but mixed case is not accepted.
TEST(TextureBuildTest, UdimTileNames) {
    EXPECT_EQ(UdimTileName("wood.<UDIM>.png", 1012), "wood.1012.png");
    EXPECT_EQ(UdimTileName("<udim>_<UDIM>_<udim>", 1001), "1001_1001_1001");
    EXPECT_EQ(UdimTileName("UDIM.png", 1001), "UDIM.png");
    EXPECT_TRUE(IsUdimName("x_udim"));
    EXPECT_FALSE(IsUdimName("Udim"));
    EXPECT_FALSE(IsUdimName("UDI"));
}

// The tile a uv coordinate falls into, for the readers that clamp to the
// set (the uber material): truncated, kept within the set, NaN in tile 0.
TEST(TextureBuildTest, UdimTileCoordinates) {
    // Values past the end go to the last tile, so 12.0 in a set of 10 gives 9, and negative ones
    // go to tile 0. 1e30 and the infinities do not fit an int, whose conversion would be
    // undefined, so the limits have to be applied while the value is still a float.
    const struct {
        float coordinate;
        int count, tile;
    } rows[] = {
        {0.5f, 10, 0}, {1.0f, 10, 1}, {9.99f, 10, 9}, {12.0f, 10, 9}, {-0.5f, 10, 0}, {-7.0f, 99, 0},
        {45.25f, 99, 45}, {98.5f, 99, 98}, {1e30f, 99, 98}, {std::numeric_limits<float>::infinity(), 99, 98},
        {-std::numeric_limits<float>::infinity(), 99, 0}, {std::numeric_limits<float>::quiet_NaN(), 99, 0},
    };
    for (const auto &r : rows) EXPECT_EQ(UdimTileCoordinate(r.coordinate, r.count), r.tile) << r.coordinate;
    // Starting at -1 makes the first key 0, that is tile 1001, and the check against last + 1 then
    // rules out gaps and repeats up to key 989.
    int visited = 0, last = -1;
    ForEachUdimTile("t.<UDIM>", [&](const std::string &name, int key) {
        EXPECT_EQ(name, "t." + std::to_string(1001 + key));
        EXPECT_EQ(key, last + 1);
        last = key;
        ++visited;
    });
    EXPECT_EQ(visited, 990) << "tiles 1001 to 1990";
}

// Materials are gone through by name, then lights, and a texture keeps the slot of its first
// mention: shared.png is named three times but sits at 3, after the tiles of "m1".
TEST(TextureBuildTest, SlotsInListOrderEachTextureOnce) {
    Fixture f;
    // Some of these must be passed over: tile 1995 lies beyond 1990, the texture literally called
    // wood.<UDIM>.png is no tile, and unused.png is named by nobody. only_UDIM.png counts as tiled
    // but has no marker to replace, so its tile names all equal the name itself and it takes one
    // slot.
    for (const char *name : {"wood.1001.png", "wood.1012.png", "wood.1101.png", "wood.1995.png", "wood.<UDIM>.png",
                             "shared.png", "light.png", "unused.png", "only_UDIM.png"})
        f.scene.AddTexture(MakeTexture(name, 2, 2), Scene::TEXTURE_PURPOSE_SURFACE);
    f.scene.AddTexture(std::shared_ptr<Texture>{Texture::CreatePlaceholder("broken.png")},
                       Scene::TEXTURE_PURPOSE_SURFACE);
    // "m1" sorts first: its tiles come before the textures of "m2" and the light.
    f.AddMaterial("m2", {"shared.png", "missing.png", "only_UDIM.png"});
    f.AddMaterial("m1", {"wood.<UDIM>.png", "shared.png", "broken.png"});
    f.AddLight("lamp", {"shared.png", "light.png"});
    // Nothing in the scene names this entry, so the build must drop it; slot 5 then goes to
    // light.png.
    f.resource.textures.textureSlots["old.png"] = 5;

    f.Build();
    const std::map<std::string, uint32_t> expected = {{"wood.1001.png", 0}, {"wood.1012.png", 1},
                                                      {"wood.1101.png", 2}, {"shared.png", 3},
                                                      {"only_UDIM.png", 4}, {"light.png", 5}};
    EXPECT_EQ(f.Slots(), expected);
    EXPECT_EQ(f.resource.textures.textureImages.size(), expected.size());
    // Neither the absent missing.png nor the placeholder broken.png makes the build fail.
    EXPECT_TRUE(f.result.success);
    // The placeholder is charged, though never uploaded.
    EXPECT_EQ(f.result.textureMemory, 6u * 16u + 64u);
    // Every slot shows its texture's pixels.
    const compute::BindlessArrayView view = f.resource.textures.textureBindless->view();
    for (const auto &[name, slot] : expected) {
        ASSERT_TRUE(view.has_tex2d(slot)) << name;
        EXPECT_TRUE(Same(view.tex2d(slot).size(), uint2{2u, 2u}));
        // The texel at x = 1 starts at byte 4 of the RGBA8 data, which holds the value 4.
        EXPECT_FLOAT_EQ(view.tex2d(slot).read(uint2{1u, 0u}).x, 4.0f / 255.0f);
    }
}

TEST(TextureBuildTest, DenseVolumeEntriesKeepTheirSlots) {
    Fixture f;
    f.scene.AddTexture(MakeTexture("a.png", 2, 2), Scene::TEXTURE_PURPOSE_SURFACE);
    f.scene.AddTexture(MakeTexture("b.png", 2, 2), Scene::TEXTURE_PURPOSE_SURFACE);
    f.AddMaterial("m", {"a.png", "b.png"});
    f.resource.geometry.denseVolumes["smoke"] =
        std::make_shared<compute::Volume<float>>(compute::PixelStorage::FLOAT1, compute::uint3{2u, 2u, 2u});
    // This entry survives because a dense volume of the same name exists, unlike a leftover that
    // nothing backs. Slot 1 is therefore taken, b.png has to step over it to 2, and the next slot
    // is one past the highest in use.
    f.resource.textures.textureSlots["smoke"] = 1;
    f.resource.textures.textureSlots["a.png"] = 0; // from an earlier build
    f.Build();
    EXPECT_EQ(f.Slots(), (std::map<std::string, uint32_t>{{"a.png", 0}, {"smoke", 1}, {"b.png", 2}}));
    EXPECT_EQ(NextTextureSlot(f.resource.textures), 3u);
}

TEST(TextureBuildTest, TexturesBeyondTheBudgetAreNamed) {
    Fixture f;
    f.scene.AddTexture(MakeTexture("a.png", 10, 15), Scene::TEXTURE_PURPOSE_SURFACE); // 600 bytes
    f.scene.AddTexture(MakeTexture("b.png", 5, 25), Scene::TEXTURE_PURPOSE_SURFACE);  // 500 bytes
    f.scene.AddTexture(MakeTexture("c.png", 10, 10), Scene::TEXTURE_PURPOSE_SURFACE); // 400 bytes
    f.AddMaterial("m", {"a.png", "b.png", "c.png"});
    // The budget goes 1000 - 600 = 400 after a.png, b.png needs 500 and is turned away without
    // being charged, and c.png takes exactly the remaining 400. One failure must not end the
    // build.
    OverrideDeviceFreeMemory("1000");
    f.Build(GetDeviceFreeMemory(f.device));
    // The override does not belong to the fixture, so it is taken back here lest it reach later
    // tests.
    OverrideDeviceFreeMemory(std::nullopt);
    EXPECT_FALSE(f.result.success);
    EXPECT_EQ(f.result.failedAssets, (std::vector<std::string>{"b.png"}));
    EXPECT_EQ(f.result.textureMemory, 1000u);
    EXPECT_EQ(f.result.remainingMemory, 0u) << "a texture that needs exactly what is left fits";
    EXPECT_EQ(f.Slots(), (std::map<std::string, uint32_t>{{"a.png", 0}, {"c.png", 1}}));
}

// The light-only rows fit a width halved until it is at most 2048: 3000 becomes 1500 at level 1,
// 8192 becomes 2048 at level 2, and 2048 stays as it is. A texture that a material uses too keeps
// the level it was given, even at a width of 4096.
TEST(TextureBuildTest, LevelOfLightAndMaterialTextures) {
    struct Case {
        const char *name;
        uint32_t width;
        Scene::TEXTURE_PURPOSE purpose;
        int preset; // resourceLOD entry before the build, -1 for none
        uint32_t level;  // expected uploaded level
        int lodAfter;    // expected resourceLOD entry, -1 for none
    };
    const auto light = Scene::TEXTURE_PURPOSE_LIGHT;
    // Combining the two enum values yields an integer, hence the cast back.
    const auto both = static_cast<Scene::TEXTURE_PURPOSE>(Scene::TEXTURE_PURPOSE_SURFACE | Scene::TEXTURE_PURPOSE_LIGHT);
    const std::vector<Case> cases = {
        {"light-only 4096", 4096, light, -1, 1, 1},
        {"light-only 3000", 3000, light, -1, 1, 1},
        {"light-only 8192", 8192, light, -1, 2, 2},
        {"light-only 2049", 2049, light, -1, 1, 1},
        {"light-only 2048", 2048, light, -1, 0, -1},
        {"also a material's: the importance level stays", 4096, both, 0, 0, 0},
        {"level past the last is cut to it", 64, Scene::TEXTURE_PURPOSE_SURFACE, 5, 2, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Height 4 with two further levels gives heights 4, 2 and 1, so level 2 is the last one.
        // R8 makes one byte one texel, which lets the offsets below be read directly as texel
        // positions.
        auto texture = MakeTexture("t.png", c.width, 4, 2, TEXTURE_TYPE_R8);
        f.scene.AddTexture(texture, c.purpose);
        if (c.purpose & Scene::TEXTURE_PURPOSE_SURFACE) f.AddMaterial("m", {"t.png"});
        if (c.purpose & Scene::TEXTURE_PURPOSE_LIGHT) f.AddLight("lamp", {"t.png"});
        if (c.preset >= 0) f.lod["t.png"] = static_cast<uint32_t>(c.preset);
        test::LogCapture log;
        f.Build();
        const auto &image = *f.resource.textures.textureImages.at("t.png");
        // That level and the smaller ones after it, for lookups to choose from.
        ASSERT_EQ(image.mip_levels(), 3u - c.level);
        EXPECT_TRUE(Same(image.size(), uint2{c.width >> c.level, 4u >> c.level}));
        for (uint32_t level = 0; level < image.mip_levels(); ++level) {
            // Each image level holds its texture level's bytes.
            const auto offset = static_cast<size_t>(texture->MipmapOffset(c.level + level));
            EXPECT_FLOAT_EQ(image.view(level).read(uint2{0u, 0u}).x,
                            static_cast<float>(texture->data[offset]) / 255.0f);
        }
        const auto offset = static_cast<size_t>(texture->MipmapOffset(c.level));
        EXPECT_FLOAT_EQ(image.read(uint2{1u, 0u}).x, static_cast<float>(texture->data[offset + 1]) / 255.0f);
        // Full resolution adds no entry of its own. A level cut to the last one still leaves the
        // wished level in the map, so the last row uploads level 2 and keeps 5.
        if (c.lodAfter < 0) {
            EXPECT_EQ(f.lod.count("t.png"), 0u);
        } else {
            EXPECT_EQ(f.lod.at("t.png"), static_cast<uint32_t>(c.lodAfter));
        }
        const bool logged = log.Text().find("texture 't.png': LOD") != std::string::npos;
        EXPECT_EQ(logged, c.level != 0u) << log.Text();
        if (c.level != 0u) {
            // For the 4096 row this reads: LOD 1, resolution 2048x2 (full: 4096x4).
            const std::string line = "texture 't.png': LOD " + std::to_string(c.level) + ", resolution " +
                                     std::to_string(c.width >> c.level) + "x" + std::to_string(4u >> c.level) +
                                     " (full: " + std::to_string(c.width) + "x4)";
            EXPECT_NE(log.Text().find(line), std::string::npos) << log.Text();
        }
    }
}

TEST(TextureBuildTest, UploadOfAllLevelsAndOfOne) {
    const auto texture = MakeTexture("m.png", 8, 4, 2, TEXTURE_TYPE_R8);
    // mipLevels counts the levels after level 0, so this texture has three in total.
    ASSERT_EQ(texture->mipLevels, 2);
    for (const char *backend : {"cpu", "fallback"}) {
        for (uint32_t lod : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << backend << ", from level " << lod);
            Fixture f;
            f.device = compute::Device{backend, compute::DeviceConfig{}};
            // Every level from `lod` on (the fallback backend: that level alone).
            UploadTextureIntoBindless(f.device, f.stream, &f.resource, texture.get(), lod, true);
            UploadTextureIntoBindless(f.device, f.stream, &f.resource, texture.get(), 1u - lod, true); // already there
            ASSERT_EQ(f.resource.textures.textureSlots.size(), 1u);
            const auto &image = *f.resource.textures.textureImages.at("m.png");
            const bool all = std::string{backend} != "fallback";
            // From level 1 the cpu image holds 2 levels and from level 0 it holds 3, so an upload
            // repeated at the other level that replaced the first would show in the count. With
            // the fallback backend the count is 1 either way and the size check below tells them
            // apart.
            ASSERT_EQ(image.mip_levels(), all ? 3u - lod : 1u);
            for (uint32_t level = 0; level < image.mip_levels(); ++level) {
                const uint32_t source = lod + level;
                const auto offset = static_cast<size_t>(texture->MipmapOffset(source));
                const uint2 size = image.level_size(level);
                EXPECT_TRUE(Same(size, uint2{8u >> source, 4u >> source})) << level;
                // Rows are packed without padding, so texel (x, y) lies y * width + x bytes into
                // its level.
                for (uint32_t y = 0; y < size.y; ++y)
                    for (uint32_t x = 0; x < size.x; ++x)
                        EXPECT_FLOAT_EQ(image.view(level).read(uint2{x, y}).x,
                                        static_cast<float>(texture->data[offset + y * size.x + x]) / 255.0f);
            }
            // Filtered with edge addressing: past the edge reads the edge
            // texel, between texels blends them.
            f.stream << f.resource.textures.textureBindless->update();
            const compute::Tex2D tex =
                f.resource.textures.textureBindless->view().tex2d(f.resource.textures.textureSlots.at("m.png"));
            const float edge = image.view(0).read(uint2{image.size().x - 1u, 0u}).x;
            // u = 3 is far past the right edge. v = 0.5 / height is the middle of the top row,
            // which keeps rows from being blended.
            EXPECT_FLOAT_EQ(tex.sample(compute::float2{3.0f, 0.5f / image.size().y}).x, edge);
            const float a = image.view(0).read(uint2{0u, 0u}).x, b = image.view(0).read(uint2{1u, 0u}).x;
            // Texel centres lie at 0.5 / width and 1.5 / width, so u = 1 / width is halfway
            // between the first two and weighs them equally.
            EXPECT_NEAR(tex.sample(compute::float2{1.0f / image.size().x, 0.5f / image.size().y}).x, 0.5f * (a + b),
                        1e-6f);
        }
    }
}

TEST(TextureBuildTest, InvalidTexturesTakeNoSlot) {
    Fixture f;
    const auto placeholder = std::shared_ptr<Texture>{Texture::CreatePlaceholder("p.png")};
    auto invalid = MakeTexture("i.png", 2, 2);
    // The pixel data is complete here; the flag alone must keep the texture out.
    invalid->valid = false;
    // 4 x 4 texels of 4 bytes need 64 bytes, so reading level 0 would run past the 20 supplied.
    auto short_ = MakeTexture("s.png", 4, 4, 0, TEXTURE_TYPE_RGBA8, 20); // 20 of 64 bytes
    test::LogCapture log;
    for (const Texture *t : {placeholder.get(), invalid.get(), short_.get()})
        UploadTextureIntoBindless(f.device, f.stream, &f.resource, t, 0, false);
    // Slots and images must both stay empty, or a name would be registered without an image behind
    // it.
    EXPECT_TRUE(f.resource.textures.textureSlots.empty());
    EXPECT_TRUE(f.resource.textures.textureImages.empty());
    EXPECT_NE(log.Text().find("texture 's.png': level 0 lies outside its 20 bytes"), std::string::npos) << log.Text();
}

} // namespace
} // namespace orvane
