// Cryptomatte manifests: compact JSON objects of names to "%08x" MurmurHash3
// ids, which must parse back whatever characters the names hold.

#include "Scene/SceneTestSupport.h"

#include "Internal/Utility/MurmurHash3.h"
#include "Scene/Curve.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/Mesh.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace orvane {
namespace {

// Computes the expected id of a name: its bytes hashed with seed 0 and padded to eight hex digits,
// which with the terminator fill the nine-byte buffer.
std::string Id(const std::string &name) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", MurmurHash3_x86_32(name.data(), static_cast<int>(name.size()), 0u));
    return hex;
}

TEST(CryptomatteManifest, NewSceneListsOnlyTheDefaultMaterial) {
    Scene scene("fresh", false);
    EXPECT_EQ(scene.GetMaterialManifest(), "{\"default\":\"" + Id("default") + "\"}");
    EXPECT_EQ(scene.GetPrimManifest(), "{}");
}

// Compares against a literal because the other tests get their expected ids from the same hash
// function through Id, and would still agree if its result changed.
TEST(CryptomatteManifest, IdsAreMurmurHashesOfTheNames) {
    Scene scene("hash", false);
    scene.AddMesh(std::make_shared<Mesh>("hello"));
    // MurmurHash3_x86_32("hello", seed 0), a published reference value.
    EXPECT_EQ(scene.GetPrimManifest(), R"({"hello":"248bfa47"})");
}

// With no mesh before it, the first curve must not be preceded by a comma; comparing the exact
// string catches one.
TEST(CryptomatteManifest, CurvesOnlyManifestStartsWithTheFirstCurve) {
    Scene scene("curves", false);
    scene.AddCurve(std::make_shared<Curve>("strand"));
    EXPECT_EQ(scene.GetPrimManifest(), "{\"strand\":\"" + Id("strand") + "\"}");
}

TEST(CryptomatteManifest, NamesWithQuotesAndBackslashesParseBack) {
    Scene scene("escapes", false);
    // The first two names are raw strings, but the third is not, so it holds a real tab, a control
    // character that JSON allows in a string only when escaped.
    const std::vector<std::string> meshes{R"(say "hi")", R"(C:\path\to)", "tab\there"};
    // The first name is a backslash followed by a quote. Escaping just the quote would give two
    // backslashes and a quote, which ends the JSON string early.
    const std::vector<std::string> curves{R"(\")", "plain"};
    for (const std::string &id : meshes) scene.AddMesh(std::make_shared<Mesh>(id));
    for (const std::string &id : curves) scene.AddCurve(std::make_shared<Curve>(id));
    // The trailing backslash, left unescaped, would swallow the closing quote of the key.
    const std::string material = R"(m"1\)";
    scene.AddMaterial(std::shared_ptr<Material>(GraphMaterial::Create(material)));

    const nlohmann::json prims = nlohmann::json::parse(scene.GetPrimManifest());
    ASSERT_EQ(prims.size(), meshes.size() + curves.size());
    for (const auto &list : {meshes, curves})
        for (const std::string &id : list) EXPECT_EQ(prims.at(id), Id(id)) << id;

    const nlohmann::json materials = nlohmann::json::parse(scene.GetMaterialManifest());
    EXPECT_EQ(materials, (nlohmann::json{{"default", Id("default")}, {material, Id(material)}}));
}

} // namespace
} // namespace orvane
