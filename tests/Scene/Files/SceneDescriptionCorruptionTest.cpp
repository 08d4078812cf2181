// Damaged scene files: every truncation, every byte forced to 0xFF and
// random bit flips (fixed seed). Reading must end in a SceneFormatError or a
// complete scene, never a crash, another exception or a changed target
// scene. Also built with AddressSanitizer, so out-of-bounds accesses fail
// the run even where they would not crash.

#include "Internal/Logger.h"
#include "Scene/Files/SceneDescriptionTestScene.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace orvane {
namespace {

using namespace orvane::test;

// Damaged node types make the registry print a line per attempt; the loops
// here would flood the test log, so standard error goes to /dev/null while
// they run (and the logger is silenced). AddressSanitizer keeps reporting
// to the real standard error.
class QuietStderr {
public:
    QuietStderr() {
        logger::set_log_level(0);
        std::fflush(stderr);
        saved = ::dup(2);
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<intptr_t>(saved)));
#endif
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 2);
            ::close(null);
        }
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved >= 0) {
            ::dup2(saved, 2);
#if defined(__SANITIZE_ADDRESS__)
            __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<intptr_t>(2)));
#endif
            ::close(saved);
        }
        logger::set_log_level(4);
    }

private:
    int saved = -1;
};

enum class Outcome { Parsed, Refused, OtherError };

Outcome TryFill(Scene &target, std::vector<uint8_t> bytes, std::string *message) {
    try {
        FillSceneContent(&target, std::make_shared<MemoryDataStream>(bytes));
        return Outcome::Parsed;
    } catch (const SceneFormatError &) {
        return Outcome::Refused;
    } catch (const std::exception &e) {
        *message = e.what();
        return Outcome::OtherError;
    }
}

Outcome TryParse(std::vector<uint8_t> bytes, std::string *message) {
    try {
        std::unique_ptr<Scene> scene(
            SceneDescription::DeserializeScene("fuzz", std::make_shared<MemoryDataStream>(bytes)));
        return scene ? Outcome::Parsed : Outcome::OtherError;
    } catch (const SceneFormatError &) {
        return Outcome::Refused;
    } catch (const std::exception &e) {
        *message = e.what();
        return Outcome::OtherError;
    }
}

class SceneDescriptionCorruption : public ::testing::Test {
protected:
    void SetUp() override { bytes = SaveToBytes(*MakeTestScene()); }
    std::vector<uint8_t> bytes;
};

TEST_F(SceneDescriptionCorruption, EveryTruncationIsRefusedAndLeavesTheSceneAlone) {
    ASSERT_GT(bytes.size(), 1000u);
    Scene target("target", true);
    target.AddMesh(std::make_shared<Mesh>("own"));
    target.ClearModifyFlags();
    size_t refused = 0;
    std::vector<std::string> others;
    {
        QuietStderr quiet;
        for (size_t n = 0; n < bytes.size(); ++n) {
            std::string message;
            const Outcome o = TryFill(target, std::vector<uint8_t>(bytes.begin(), bytes.begin() + n), &message);
            if (o == Outcome::Refused) ++refused;
            else others.push_back("length " + std::to_string(n) + ": " + message);
        }
    }
    EXPECT_EQ(refused, bytes.size());
    for (const std::string &o : others) ADD_FAILURE() << o;
    // Nothing was added: any add would have raised a modification bit.
    EXPECT_EQ(target.GetModifyFlag(), Scene::MODIFY_NONE);
    EXPECT_FALSE(target.HasLight());
    EXPECT_FALSE(target.HasCurve());
    std::vector<const Mesh *> meshes;
    target.GetAllMeshes(meshes);
    EXPECT_EQ(meshes.size(), 1u);
}

TEST_F(SceneDescriptionCorruption, EveryByteForcedToAllOnes) {
    std::vector<std::string> others;
    size_t refused = 0;
    {
        QuietStderr quiet;
        for (size_t i = 0; i < bytes.size(); ++i) {
            std::vector<uint8_t> damaged = bytes;
            if (damaged[i] == 0xFF) continue;
            damaged[i] = 0xFF;
            std::string message;
            const Outcome o = TryParse(std::move(damaged), &message);
            if (o == Outcome::OtherError) others.push_back("byte " + std::to_string(i) + ": " + message);
            if (o == Outcome::Refused) ++refused;
        }
    }
    for (const std::string &o : others) ADD_FAILURE() << o;
    EXPECT_GT(refused, 0u);
}

TEST_F(SceneDescriptionCorruption, RandomBitFlips) {
    std::mt19937 rng(20261221u);
    std::uniform_int_distribution<size_t> position(0, bytes.size() - 1);
    std::uniform_int_distribution<int> bit(0, 7), flips(1, 4);
    std::vector<std::string> others;
    size_t refused = 0, parsed = 0;
    {
        QuietStderr quiet;
        for (int trial = 0; trial < 3000; ++trial) {
            std::vector<uint8_t> damaged = bytes;
            const int n = flips(rng);
            for (int k = 0; k < n; ++k) damaged[position(rng)] ^= static_cast<uint8_t>(1u << bit(rng));
            std::string message;
            const Outcome o = TryParse(std::move(damaged), &message);
            if (o == Outcome::OtherError) others.push_back("trial " + std::to_string(trial) + ": " + message);
            (o == Outcome::Refused ? refused : parsed) += 1;
        }
    }
    for (const std::string &o : others) ADD_FAILURE() << o;
    // Flips inside pixel or vertex data parse; flips in counts must not.
    EXPECT_GT(refused, 0u);
    EXPECT_GT(parsed, 0u);
}

// A subdivision level means 0 (none) to 15; a flipped bit in it (512,
// 4194304, a sign) is damage, refused at reading with the mesh named, before
// any refinement could spend memory on it, and the target scene stays as it
// was.
TEST(SceneDescriptionDamage, ASubdivisionLevelOutsideZeroToFifteenIsRefusedNamingTheMesh) {
    const struct {
        int32_t level;
        bool refused;
    } cases[] = {{0, false}, {15, false}, {16, true}, {512, true}, {4194304, true}, {-1, true}, {INT32_MIN, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        Scene source("source", true);
        auto mesh = std::make_shared<Mesh>("cage");
        mesh->vertices = {float3{0, 0, 0}, float3{1, 0, 0}, float3{1, 1, 0}, float3{0, 1, 0}};
        mesh->faceVertexCounts = {4};
        mesh->faceVertexIndices = {0, 1, 2, 3};
        mesh->subdivisionLevel = c.level;
        source.AddMesh(mesh);
        std::vector<uint8_t> bytes = SaveToBytes(source);

        Scene target("target", true);
        target.AddMesh(std::make_shared<Mesh>("own"));
        target.ClearModifyFlags();
        if (!c.refused) {
            FillSceneContent(&target, std::make_shared<MemoryDataStream>(bytes));
            ASSERT_TRUE(target.GetMesh("cage"));
            EXPECT_EQ(target.GetMesh("cage")->subdivisionLevel, c.level);
            continue;
        }
        try {
            FillSceneContent(&target, std::make_shared<MemoryDataStream>(bytes));
            ADD_FAILURE() << "read";
        } catch (const SceneFormatError &e) {
            EXPECT_EQ(e.field(), "subdivision level");
            EXPECT_NE(std::string(e.what()).find("mesh 'cage': subdivision level " + std::to_string(c.level) +
                                                 " is outside 0 to 15"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(target.GetModifyFlag(), Scene::MODIFY_NONE);
        EXPECT_FALSE(target.GetMesh("cage"));
        EXPECT_TRUE(target.GetMesh("own"));
    }
}

// Each subdivision rule is a byte of a few values; one beyond them is
// damage, refused at reading with the mesh and the rule named, and the
// target scene stays as it was. The last value of each still reads.
TEST(SceneDescriptionDamage, ASubdivisionRuleBeyondItsValuesIsRefusedNamingTheMesh) {
    Scene source("source", true);
    auto mesh = std::make_shared<Mesh>("cage");
    mesh->vertices = {float3{0, 0, 0}, float3{1, 0, 0}, float3{1, 1, 0}, float3{0, 1, 0}};
    mesh->faceVertexCounts = {4};
    mesh->faceVertexIndices = {0, 1, 2, 3};
    mesh->subdivisionTags.creaseVertexPairs = {0, 1};
    mesh->subdivisionTags.creaseSharpness = {3.0f};
    source.AddMesh(mesh);
    const std::vector<uint8_t> bytes = SaveToBytes(source);
    const std::vector<uint8_t> tags = StoredTags(mesh->subdivisionTags);
    const auto found = std::search(bytes.begin(), bytes.end(), tags.begin(), tags.end());
    ASSERT_NE(found, bytes.end());
    const size_t at = static_cast<size_t>(found - bytes.begin());
    const struct {
        size_t offset;
        uint8_t last;
        const char *field;
    } rules[] = {{0, 2, "subdivision boundary rule"},
                 {1, 5, "face-varying interpolation rule"},
                 {2, 1, "creasing rule"},
                 {3, 1, "triangle subdivision rule"}};
    for (const auto &rule : rules) {
        SCOPED_TRACE(rule.field);
        for (const uint8_t value : {rule.last, static_cast<uint8_t>(rule.last + 1), uint8_t{0xFF}}) {
            std::vector<uint8_t> damaged = bytes;
            damaged[at + rule.offset] = value;
            Scene target("target", true);
            target.AddMesh(std::make_shared<Mesh>("own"));
            target.ClearModifyFlags();
            if (value == rule.last) {
                FillSceneContent(&target, std::make_shared<MemoryDataStream>(damaged));
                EXPECT_TRUE(target.GetMesh("cage"));
                continue;
            }
            try {
                FillSceneContent(&target, std::make_shared<MemoryDataStream>(damaged));
                ADD_FAILURE() << "read " << int(value);
            } catch (const SceneFormatError &e) {
                EXPECT_EQ(e.field(), rule.field);
                EXPECT_EQ(e.offset(), at + rule.offset);
                EXPECT_NE(std::string(e.what()).find("mesh 'cage': " + std::string(rule.field) + " " +
                                                     std::to_string(value) + " is outside 0 to " +
                                                     std::to_string(rule.last)),
                          std::string::npos)
                    << e.what();
            }
            EXPECT_EQ(target.GetModifyFlag(), Scene::MODIFY_NONE);
            EXPECT_FALSE(target.GetMesh("cage"));
        }
    }
}

// A curve's basis is a byte of three values (strand, linear, Bezier); one
// beyond them is damage, refused at reading with the curve named, and the
// target scene stays as it was. Each of the three still reads.
TEST(SceneDescriptionDamage, ACurveBasisBeyondBezierIsRefusedNamingTheCurve) {
    Scene source("source", true);
    auto curve = std::make_shared<Curve>("fringe");
    curve->controlPoints = {float4{0, 0, 0, 0.1f}, float4{1, 1, 0, 0.1f}, float4{2, -1, 0, 0.1f},
                            float4{3, 0, 0, 0.1f}};
    curve->strandSizes = {4};
    source.AddCurve(curve);
    const std::vector<uint8_t> bytes = SaveToBytes(source);
    const size_t at = CurveBasisOffset(bytes, *curve);
    ASSERT_LT(at, bytes.size());
    for (const uint8_t value : {uint8_t{0}, uint8_t{1}, uint8_t{2}, uint8_t{3}, uint8_t{0xFF}}) {
        SCOPED_TRACE(int(value));
        std::vector<uint8_t> damaged = bytes;
        damaged[at] = value;
        Scene target("target", true);
        target.AddMesh(std::make_shared<Mesh>("own"));
        target.ClearModifyFlags();
        if (value <= 2) {
            FillSceneContent(&target, std::make_shared<MemoryDataStream>(damaged));
            ASSERT_TRUE(target.GetCurve("fringe"));
            EXPECT_EQ(static_cast<uint8_t>(target.GetCurve("fringe")->basis), value);
            continue;
        }
        try {
            FillSceneContent(&target, std::make_shared<MemoryDataStream>(damaged));
            ADD_FAILURE() << "read";
        } catch (const SceneFormatError &e) {
            EXPECT_EQ(e.field(), "curve basis");
            EXPECT_EQ(e.offset(), at);
            EXPECT_NE(std::string(e.what()).find("curve 'fringe': curve basis " + std::to_string(value) +
                                                 " is outside 0 to 2"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(target.GetModifyFlag(), Scene::MODIFY_NONE);
        EXPECT_FALSE(target.HasCurve());
        EXPECT_TRUE(target.GetMesh("own"));
    }
}

// A NaN or an infinity in what the renderer reads of a light or material
// would reach the picture as NaN: such a value is refused at reading, naming
// the light or material (and the node and parameter of its graph), and the
// target scene stays as it was. The values nothing renders (a light's spare
// value and vector, the unused fourth lane of its colour) and a camera's
// infinite far plane still read as stored.
TEST(SceneDescriptionDamage, ALightOrMaterialValueThatIsNotFiniteIsRefusedNamingIt) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const auto light = [](Scene &s) { return s.GetLight("lamp"); };
    // (GetMaterial gives only materials the renderer can shade, which the
    // test node's are not.)
    const auto node = [](Scene &s, const std::string &material, const char *name) -> GraphNode & {
        std::vector<std::shared_ptr<const Material>> all;
        s.GetAllMaterials(all);
        for (const auto &m : all)
            if (const auto *graph = dynamic_cast<const GraphMaterial *>(m.get()); graph && graph->Name() == material)
                return *graph->Node(name);
        throw std::logic_error("no material " + material);
    };
    const struct {
        std::function<void(Scene &)> spoil;
        const char *owner;
        const char *field;
    } refused[] = {
        {[&](Scene &s) { light(s)->color.x = kInf; }, "light 'lamp'", "light colour"},
        {[&](Scene &s) { light(s)->intensity = kNaN; }, "light 'lamp'", "light intensity"},
        {[&](Scene &s) { light(s)->temperature = kInf; }, "light 'lamp'", "light temperature"},
        {[&](Scene &s) { light(s)->spotAngle = kNaN; }, "light 'lamp'", "light spot angle"},
        {[&](Scene &s) { light(s)->softness = -kInf; }, "light 'lamp'", "light softness"},
        {[&](Scene &s) { light(s)->position.y = kNaN; }, "light 'lamp'", "light position"},
        {[&](Scene &s) { light(s)->dir.z = -kInf; }, "light 'lamp'", "light direction"},
        {[&](Scene &s) { light(s)->up.x = kNaN; }, "light 'lamp'", "light up"},
        {[&](Scene &s) { light(s)->size.x = kInf; }, "light 'lamp'", "light size"},
        {[&](Scene &s) { light(s)->multipliers.w = kNaN; }, "light 'lamp'", "light multipliers"},
        {[&](Scene &s) { light(s)->Node("gobo")->SetValue("weight", kNaN, false); },
         "light 'lamp': node 'gobo' parameter 'weight'", "float parameter"},
        {[&](Scene &s) { node(s, "wood", "surface").SetValue("color", float3{0.5f, kInf, 0.5f}, false); },
         "material 'wood': node 'surface' parameter 'color'", "float3 parameter"},
        {[&](Scene &s) { node(s, "wood", "grain").SetValue("tint", float4{1.0f, 1.0f, 1.0f, kNaN}, false); },
         "material 'wood': node 'grain' parameter 'tint'", "float4 parameter"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(std::string(c.owner) + ": " + c.field);
        std::unique_ptr<Scene> source = MakeTestScene(false);
        c.spoil(*source);
        std::vector<uint8_t> bytes = SaveToBytes(*source);
        Scene target("target", true);
        target.AddMesh(std::make_shared<Mesh>("own"));
        target.ClearModifyFlags();
        try {
            FillSceneContent(&target, std::make_shared<MemoryDataStream>(bytes));
            ADD_FAILURE() << "read";
        } catch (const SceneFormatError &e) {
            EXPECT_EQ(e.field(), c.field);
            EXPECT_NE(std::string(e.what()).find(std::string(c.owner) + ": " + c.field), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("is not finite"), std::string::npos) << e.what();
        }
        EXPECT_EQ(target.GetModifyFlag(), Scene::MODIFY_NONE);
        EXPECT_FALSE(target.HasLight());
        EXPECT_TRUE(target.GetMesh("own"));
    }

    std::unique_ptr<Scene> source = MakeTestScene(false);
    light(*source)->spareValue = kInf;
    light(*source)->spareColor = float3{kNaN, 0.0f, 0.0f};
    light(*source)->color.w = kNaN;
    auto far = std::make_shared<Camera>();
    far->name = "far";
    far->clippingPlanes.y = kInf;
    far->focusDistance = kInf;
    source->AddCamera(far);
    std::vector<uint8_t> bytes = SaveToBytes(*source);
    Scene target("target", true);
    FillSceneContent(&target, std::make_shared<MemoryDataStream>(bytes));
    const std::shared_ptr<Light> lamp = target.GetLight("lamp");
    ASSERT_TRUE(lamp);
    EXPECT_EQ(lamp->spareValue, kInf);
    EXPECT_TRUE(std::isnan(lamp->spareColor.x));
    EXPECT_TRUE(std::isnan(lamp->color.w));
    ASSERT_TRUE(target.GetCamera("far"));
    EXPECT_EQ(target.GetCamera("far")->clippingPlanes.y, kInf);
    EXPECT_EQ(target.GetCamera("far")->focusDistance, kInf);
}

} // namespace
} // namespace orvane
