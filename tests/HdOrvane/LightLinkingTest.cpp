// A light's light-link collection (collection:lightLink:*) decides which
// prims it lights as USD's collections define membership: includes and
// excludes, includeRoot, the expansion rules (explicitOnly, expandPrims,
// expandPrimsAndProperties) and, with neither relationship nor includeRoot
// authored true, the membershipExpression. Four quads under two groups and
// beside them, one distant light whose collection each case authors: every
// quad is lit (it reads its lambert's closed form) exactly where
// UsdCollectionAPI's membership query of the light's collection includes its
// path, and black elsewhere; through real Hydra on both of UsdImaging's
// paths.

#include "Support/HydraSession.h"
#include "Support/PreviewStages.h"

#include <pxr/usd/usd/collectionAPI.h>
#include <pxr/usd/usd/collectionMembershipQuery.h>
#include <pxr/usd/usd/prim.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using namespace preview;

// The quads, 0.7 wide, one in each quarter of the view.
struct Placed {
    const char *path;
    double x, y; // centre
};
constexpr Placed kQuads[] = {{"/World/groupA/a1", -0.6, 0.6},
                             {"/World/groupA/a2", 0.6, 0.6},
                             {"/World/groupB/b1", -0.6, -0.6},
                             {"/World/loose", 0.6, -0.6}};
constexpr double kHalf = 0.35;
constexpr double kAlbedo = 0.5;

std::string QuadAt(const Placed &q) {
    QuadSpec spec;
    const std::string path = q.path;
    spec.name = path.substr(path.rfind('/') + 1);
    spec.x0 = q.x - kHalf, spec.x1 = q.x + kHalf, spec.y0 = q.y - kHalf, spec.y1 = q.y + kHalf;
    spec.material = "grey";
    return Quad(spec);
}

// The stage: the quads, a grey lambert, and a distant light straight down of
// irradiance 1 (angle 0) whose collection is `collection`.
std::string LinkStage(const std::string &collection) {
    std::string prims = "def Xform \"groupA\"\n{\n" + QuadAt(kQuads[0]) + QuadAt(kQuads[1]) + "}\n" +
                        "def Xform \"groupB\"\n{\n" + QuadAt(kQuads[2]) + "}\n" + QuadAt(kQuads[3]);
    prims += Material("grey", Lambert("        color3f inputs:diffuseColor = " + Vec(kAlbedo, kAlbedo, kAlbedo) + "\n"));
    prims += "def DistantLight \"sun\"\n{\n    float inputs:intensity = 1\n    float inputs:angle = 0\n" + collection +
             "}\n";
    return preview::Stage(prims);
}

struct LinkCase {
    const char *what;
    std::string collection; // attribute and relationship lines of the light
};

std::string Includes(const std::string &targets) { return "    rel collection:lightLink:includes = [" + targets + "]\n"; }
std::string Excludes(const std::string &targets) { return "    rel collection:lightLink:excludes = [" + targets + "]\n"; }
std::string Rule(const char *rule) {
    return "    uniform token collection:lightLink:expansionRule = \"" + std::string(rule) + "\"\n";
}
std::string IncludeRoot(bool on) {
    return std::string("    uniform bool collection:lightLink:includeRoot = ") + (on ? "1" : "0") + "\n";
}
std::string Expression(const char *expression) {
    return "    uniform pathExpression collection:lightLink:membershipExpression = \"" + std::string(expression) + "\"\n";
}

const std::vector<LinkCase> &Cases() {
    static const std::vector<LinkCase> cases{
        {"a group included, one of its quads excluded",
         IncludeRoot(false) + Includes("</World/groupA>") + Excludes("</World/groupA/a2>")},
        {"everything but an excluded group", IncludeRoot(true) + Excludes("</World/groupB>")},
        {"explicitOnly: a group included is not its quads",
         IncludeRoot(false) + Rule("explicitOnly") + Includes("</World/groupA>, </World/loose>")},
        {"explicitOnly: quads named, one of them also excluded",
         IncludeRoot(false) + Rule("explicitOnly") + Includes("</World/groupA/a1>, </World/groupA/a2>, </World/loose>") +
             Excludes("</World/groupA/a2>")},
        {"expandPrims: a group's quads", IncludeRoot(false) + Rule("expandPrims") + Includes("</World/groupB>")},
        {"expandPrimsAndProperties: a group's quads",
         IncludeRoot(false) + Rule("expandPrimsAndProperties") + Includes("</World/groupA>")},
        {"a membership expression of a group's children", IncludeRoot(false) + Expression("/World/groupA/*")},
        {"a membership expression of names anywhere, one taken away",
         IncludeRoot(false) + Expression("//*1 - /World/groupB//*")},
        {"a membership expression beside includes: the relationship decides",
         IncludeRoot(false) + Includes("</World/loose>") + Expression("/World/groupA/*")},
    };
    return cases;
}

class LightLinking : public HydraPopulationTest {};

// The lit quads read kAlbedo / pi within 0.5 % (16 samples a pixel of a
// light of angle 0: each reads the closed form up to the float's rounding,
// so that a 1 % loss fails), the others nothing.
TEST_P(LightLinking, EachPrimIsLitAsTheCollectionsMembershipQuerySays) {
    const double lit = kAlbedo / 3.14159265358979323846;
    int litCount = 0, darkCount = 0;
    for (const LinkCase &c : Cases()) {
        SCOPED_TRACE(c.what);
        HydraSession session(StageFromText(LinkStage(c.collection)), GetParam());
        UseRenderSettings(session, 16);
        const PXR_NS::UsdCollectionAPI collection(session.Stage()->GetPrimAtPath(PXR_NS::SdfPath("/World/sun")),
                                                  PXR_NS::TfToken("lightLink"));
        ASSERT_TRUE(collection);
        const PXR_NS::UsdCollectionMembershipQuery query = collection.ComputeMembershipQuery();
        const std::vector<compute::float4> picture = session.Render(hydra_scene::size, hydra_scene::size);
        for (const Placed &q : kQuads) {
            const bool included = query.IsPathIncluded(PXR_NS::SdfPath(q.path));
            (included ? litCount : darkCount)++;
            const Region r = Measure(picture, hydra_scene::cameraZ, q.x - kHalf + 0.1, q.x + kHalf - 0.1,
                                     q.y - kHalf + 0.1, q.y + kHalf - 0.1);
            std::printf("statistic: %s: %s reads %.5f, expected %.5f\n", c.what, q.path, r.mean[0],
                        included ? lit : 0.0);
            for (int k = 0; k < 3; ++k) {
                if (included) EXPECT_NEAR(r.mean[k], lit, 0.005 * lit) << q.path << " is in the collection";
                else EXPECT_EQ(r.mean[k], 0.0f) << q.path << " is not in the collection";
            }
        }
    }
    // The cases light some quads and leave others dark.
    EXPECT_GT(litCount, 4);
    EXPECT_GT(darkCount, 4);
}

INSTANTIATE_TEST_SUITE_P(Population, LightLinking,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
