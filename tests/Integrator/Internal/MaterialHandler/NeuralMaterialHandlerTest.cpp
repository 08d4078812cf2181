// The neural material handler's Build over latent files written here: which
// record each material gets (pyramid, UDIM tiles, hash grid), the error paths
// (no file, a short file, a file that cannot be opened: skipped with a
// warning while the others still load), and the closure decoded through the
// handler from a loaded latent. Also the material hash's invariances.

#include "Integrator/Internal/MaterialHandler/NeuralMaterialHandler.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialHandlerFiles.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialHash.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialTestFiles.h"

#include "Scene/ShaderGraph/MaterialInstance.h"
#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <spdlog/sinks/ostream_sink.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace orvane {
namespace {

using compute::float3;

// Collects what the process logger writes while it lives.
class LogCapture {
public:
    // Registers the sink with the shared default logger, so messages written anywhere in the
    // process reach `text` from here on, besides the logger's other sinks.
    LogCapture() : sink{std::make_shared<spdlog::sinks::ostream_sink_mt>(text)} {
        logger::default_logger().sinks().push_back(sink);
    }
    // Takes out only this object's own sink, found by pointer, and leaves the others in place. It
    // has to happen before the members go, or the logger would keep writing to a destroyed stream.
    ~LogCapture() {
        auto &sinks = logger::default_logger().sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    }
    std::string Text() const { return text.str(); }
    size_t Count(const std::string &needle) const {
        const std::string all = Text();
        size_t n = 0;
        // Restarts one character after each match, so overlapping matches count too. Needles must
        // therefore be distinctive: "load " also matches inside "load 1,1 with file".
        for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) ++n;
        return n;
    }

private:
    // Must stay declared before `sink`: the sink keeps a reference to this stream, so the stream
    // has to be built first and destroyed last.
    std::ostringstream text;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink;
};

// A pyramid file whose level 0 holds (x0, x1, x2) at every texel, the other levels 0.
std::vector<float> Pyramid(float x0, float x1, float x2) {
    std::vector<float> data(neural::kPyramidFloats, 0.0f);
    // Level 0 comes first in the file as 256 x 256 texels of three interleaved floats, so texel t
    // starts at 3 * t. Everything after those 196608 floats keeps the zero fill.
    for (size_t t = 0; t < 256 * 256; ++t) data[3 * t] = x0, data[3 * t + 1] = x1, data[3 * t + 2] = x2;
    return data;
}

class NeuralMaterialHandlerTest : public ::testing::Test {
protected:
    NeuralMaterialHandlerTest() {
        ShaderNode::ResetParameterBlock();
        resource.shading.materials = std::make_shared<Polymorphic<MaterialInstance>>();
        // The process id keeps test processes running at the same time out of each other's folder.
        // The returned path ends with a separator, which is why the names below can simply be
        // appended.
        settings.latentFolder = test::FreshFolder("orvane_neural_latents_" + std::to_string(::getpid()));
        settings.bakeFolder = settings.latentFolder + "bake/";
        settings.weightFile = settings.latentFolder + "weights.bin";
        test::WriteFloats(settings.weightFile, test::TinyWeightFile());
    }
    // The bake folder path and the weight file lie under the latent folder, so this one call
    // clears up after the test.
    ~NeuralMaterialHandlerTest() override { std::filesystem::remove_all(settings.latentFolder); }

    // A standard-surface material whose "base" value makes its content (and hash) its own.
    uint64_t Add(const std::string &name, float base) {
        // Materials are indexed in the order of the calls. The name does not enter the hash, so
        // two calls with the same `base` would yield the same hash and share one latent file; each
        // material in a test needs its own value.
        std::shared_ptr<GraphMaterial> material = GraphMaterial::Create(name);
        material->CreateNode("standard_surface", "s")->SetValue("base", base, false);
        material->SetRoot("s");
        materials.push_back(material);
        resource.shading.materials->emplace(material->CreateInstance(&resource, material));
        return bake::HashMaterial(material.get());
    }
    std::string File(uint64_t hash, const std::string &suffix = {}) const {
        return neural::LatentFilePath(settings.latentFolder, hash, suffix);
    }

    // Device and stream end with this call while the tests go on using the handler, so nothing
    // read later may depend on them. `resource` is a fixture member and outlives the handlers,
    // which are locals of the test bodies.
    void Build(NeuralMaterialHandler &handler) {
        compute::Device device;
        compute::Stream stream;
        handler.Build(device, stream, &resource);
    }

    NeuralMaterialSettings settings;
    DeviceResource resource;
    std::vector<std::shared_ptr<GraphMaterial>> materials;
};

TEST_F(NeuralMaterialHandlerTest, BadMaterialsAreSkippedWithAWarningAndOthersLoad) {
    const std::vector<float> grid(neural::kHashGridFloats, 0.0f);
    const uint64_t good = Add("good", 0.1f);
    Add("unbaked", 0.2f);
    const uint64_t shortFile = Add("short", 0.3f);
    const uint64_t grided = Add("grid", 0.4f);
    const uint64_t folder = Add("folder", 0.5f);
    const uint64_t tiled = Add("tiled", 0.6f);
    const uint64_t after = Add("after", 0.7f);
    test::WriteFloats(File(good), Pyramid(0.25f, 0.5f, 0.25f));
    // The last argument counts bytes, not floats: 1000 bytes are 250 floats, far less than level 0
    // alone needs.
    test::WriteFloats(File(shortFile), Pyramid(0.0f, 0.0f, 0.0f), 1000);
    // A hash grid is three files, the plain name plus "_0" and "_1", and each takes one counter.
    for (const char *suffix : {"", "_0", "_1"}) test::WriteFloats(File(grided, suffix), grid);
    std::filesystem::create_directories(File(folder)); // exists, but is no file
    test::WriteFloats(File(tiled), Pyramid(0.0f, 0.0f, 0.0f));
    // A tile at (1, 1) makes the layout 2 x 2, so the material takes four counters although only
    // one tile has a file of its own.
    test::WriteFloats(neural::LatentTilePath(settings.latentFolder, tiled, 1, 1), Pyramid(1.0f, 0.0f, 0.0f));
    test::WriteFloats(File(after), Pyramid(0.0f, 0.0f, 0.0f));

    NeuralMaterialHandler handler{settings};
    // Created just before Build, so the message counts below cover the build and not the handler's
    // construction.
    LogCapture log;
    Build(handler);

    struct Expected {
        NeuralMaterial record;
        bool latents;
    };
    const Expected expected[] = {
        {{0, 0, 0, 0}, true},  // good: counter 0 (textures 0..2)
        {{0, 0, 0, 0}, false}, // unbaked
        {{0, 0, 0, 0}, false}, // short: skipped, no counter used
        {{1, 2, 0, 0}, true},  // grid: counters 1..3
        {{0, 0, 0, 0}, false}, // folder: cannot be opened, skipped
        {{4, 1, 2, 2}, true},  // tiled: only tile (1, 1) exists, 2 x 2 tiles at 4..7
        {{8, 0, 0, 0}, true},  // after
    };
    // Fatal on a mismatch, because the loop below indexes the handler's records by the expected
    // count.
    ASSERT_EQ(handler.MaterialCount(), std::size(expected));
    for (uint32_t i = 0; i < std::size(expected); ++i) {
        const NeuralMaterial *r = handler.Record(i);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->mapStartingId, expected[i].record.mapStartingId) << i;
        EXPECT_EQ(r->type, expected[i].record.type) << i;
        EXPECT_EQ(r->udimLevelX, expected[i].record.udimLevelX) << i;
        EXPECT_EQ(r->udimLevelY, expected[i].record.udimLevelY) << i;
        // A skipped material's record is all zeros, exactly like that of "good", which starts at
        // counter 0. This flag is what tells the two apart.
        EXPECT_EQ(handler.HasLatents(i), expected[i].latents) << i;
    }
    EXPECT_EQ(log.Count("this material unbaked is not baked!"), 1u);
    EXPECT_EQ(log.Count("neural material short:"), 1u);
    EXPECT_EQ(log.Count("neural material folder:"), 1u);
    EXPECT_EQ(log.Count("load 1,1 with file"), 1u); // the other three tiles take the base file silently
    EXPECT_EQ(log.Count("load "), 1u);

    // The tiled material's pyramid at tile (1, 1) holds x0 = 1; the others 0.
    const compute::BindlessArrayView bindless = handler.Bindless();
    // Each pyramid counter owns three texture slots. The tiled material starts at counter 4 and
    // tile (1, 1) is its last, 4 + 3 = 7, so its first texture is slot 21. Counter 6 is a tile
    // filled from the base file.
    EXPECT_FLOAT_EQ(bindless.tex2d(3 * 7).sample(compute::float2{0.5f, 0.5f}).x, 1.0f);
    EXPECT_FLOAT_EQ(bindless.tex2d(3 * 6).sample(compute::float2{0.5f, 0.5f}).x, 0.0f);
    // Hash grid buffers are indexed by the counter itself: 1 to 3 belong to "grid", and 4 is
    // already a pyramid.
    EXPECT_TRUE(bindless.has_buffer(1) && bindless.has_buffer(3) && !bindless.has_buffer(4));
}

TEST_F(NeuralMaterialHandlerTest, ClosureIsDecodedFromTheLoadedLatent) {
    const uint64_t good = Add("good", 0.1f);
    Add("unbaked", 0.2f);
    test::WriteFloats(File(good), Pyramid(0.25f, 0.5f, 0.25f));
    NeuralMaterialHandler handler{settings};
    Build(handler);

    ShaderGlobals sg;
    // Level 0 holds the same values at every texel, so the expected results do not hinge on this
    // particular uv.
    sg.uv = compute::float2{0.3f, 0.7f};
    sg.normal = float3{0.0f, 0.0f, 1.0f};
    sg.tangent = float3{1.0f, 0.0f, 0.0f};
    // Frame T = (-1, 0, 0), B = (0, 1, 0): a decoded (x, y) gives (y, -x, z).
    struct Case {
        uint32_t material;
        float3 normal, base;
        float ior;
    };
    // Worked through the tiny network for material 0: h2 = 0.25 + 2 * 0.5 - 0.25 = 1 and o0 = 3 *
    // 0.25 - 1 = -0.25, so z = sqrt(1 - 0.0625) = sqrt(0.9375). The blue base channel is o4 = 1 +
    // 0.1 = 1.1, which is expected to arrive limited to 1. Material 1 has o0 = -1, which leaves z
    // = 0.
    const Case cases[] = {
        // latent (0.25, 0.5, 0.25): h = (0.25, 0.25, 1), normal (-0.25, 0).
        {0, {0.0f, 0.25f, std::sqrt(0.9375f)}, {0.125f, 0.25f, 1.0f}, 2.0f},
        // no latent data: zero channels, h = (0, 0.5, 0.25), normal (-1, 0).
        {1, {0.0f, 1.0f, 0.0f}, {0.0f, 0.5f, 0.35f}, 1.0f},
    };
    for (const Case &c : cases) {
        // A new closure for each case, so a member the handler failed to write cannot pass with
        // the previous case's value.
        SurfaceClosure closure;
        const uint type = handler.FillSurfaceClosure(compute::float2{0.0f, 0.0f}, sg, c.material, &closure);
        EXPECT_EQ(type, 0u);
        EXPECT_EQ(closure.weight, 1.0f);
        EXPECT_NEAR(closure.normal.x, c.normal.x, 1e-6f) << c.material;
        EXPECT_NEAR(closure.normal.y, c.normal.y, 1e-6f) << c.material;
        EXPECT_NEAR(closure.normal.z, c.normal.z, 1e-6f) << c.material;
        EXPECT_NEAR(closure.baseColor.x, c.base.x, 1e-6f) << c.material;
        EXPECT_NEAR(closure.baseColor.y, c.base.y, 1e-6f) << c.material;
        EXPECT_NEAR(closure.baseColor.z, c.base.z, 1e-6f) << c.material;
        EXPECT_FLOAT_EQ(closure.specularIOR, c.ior);
        EXPECT_EQ(closure.metalnessTransmissionSheen.x, 0.0f);
        EXPECT_TRUE(closure.solid);
    }

    // A material index outside the table: closure unchanged, type 0.
    SurfaceClosure closure;
    // Differs from the weight of 1 that a decoded fill stores, so any write would show.
    closure.weight = 7.0f;
    closure.baseColor = float3{0.5f, 0.5f, 0.5f};
    // The table holds materials 0 and 1, so 2 is the first index past its end.
    EXPECT_EQ(handler.FillSurfaceClosure(compute::float2{0.0f, 0.0f}, sg, 2u, &closure), 0u);
    EXPECT_EQ(closure.weight, 7.0f);
    EXPECT_EQ(closure.baseColor.x, 0.5f);
}

// With no materials even index 0 lies outside the table, so the fill must return 0 and leave the
// closure as it was.
TEST_F(NeuralMaterialHandlerTest, EmptyTableBuildsWithoutRecords) {
    NeuralMaterialHandler handler{settings};
    Build(handler);
    EXPECT_EQ(handler.MaterialCount(), 0u);
    ShaderGlobals sg;
    SurfaceClosure closure;
    closure.weight = 3.0f;
    EXPECT_EQ(handler.FillSurfaceClosure(compute::float2{0.0f, 0.0f}, sg, 0u, &closure), 0u);
    EXPECT_EQ(closure.weight, 3.0f);
}

TEST(NeuralMaterialHashTest, HashDependsOnNamesAndFloatValuesOnly) {
    const auto make = [](const std::string &materialName, bool reversed, float base, int intValue,
                         const std::string &paramName) {
        std::shared_ptr<GraphMaterial> m = GraphMaterial::Create(materialName);
        const auto add = [&](const std::string &node) {
            auto &n = m->CreateNode("standard_surface", node);
            n->SetValue(paramName, base, true);
            n->SetValue("count", intValue, true);
        };
        // Both nodes get identical values, so the two branches differ in creation order alone.
        if (reversed) add("b"), add("a");
        else add("a"), add("b");
        return m;
    };
    const uint64_t reference = bake::HashMaterial(make("m", false, 0.5f, 1, "p").get());
    // Rules out a hash that is 0 for everything, which would let the equalities below pass without
    // meaning.
    EXPECT_NE(reference, 0u);
    // A material without nodes hashes to 0.
    EXPECT_EQ(bake::HashMaterial(GraphMaterial::Create("empty").get()), 0u);
    // Latent files are found by this hash, so a renamed material keeps its files.
    EXPECT_EQ(bake::HashMaterial(make("other name", false, 0.5f, 1, "p").get()), reference);
    EXPECT_EQ(bake::HashMaterial(make("m", true, 0.5f, 1, "p").get()), reference);   // creation order
    EXPECT_EQ(bake::HashMaterial(make("m", false, 0.5f, 9, "p").get()), reference);  // int value
    // An edited float value leads to a different latent file name; the fixture's Add relies on
    // this to tell its materials apart.
    EXPECT_NE(bake::HashMaterial(make("m", false, 0.25f, 1, "p").get()), reference); // float value
    EXPECT_NE(bake::HashMaterial(make("m", false, 0.5f, 1, "q").get()), reference);  // parameter name
}

} // namespace
} // namespace orvane
