// The two sides of a surface as UsdGeom defines them, on both of
// UsdImaging's paths. doubleSided: the schema lets a renderer cull the back
// of a single-sided surface but never requires it, and the renderer draws
// both sides whatever the value: a lambert quad seen from behind and lit
// from behind reads albedo x E x cos(theta) / pi, as from the front, for
// doubleSided true and false alike. orientation: a face's corners run
// counter-clockwise about its front (its normal, by the right-hand rule) on
// a rightHanded mesh and clockwise on a leftHanded one; the "facing" AOV
// reads (0, 1, 0) where the camera sees a front and (1, 0, 0) where it sees
// a back.

#include "Support/PreviewStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using namespace preview;

// Four quads of 1.2 across about (+-0.8, +-0.8) on the plane z = 0, which
// the camera faces from z = 4.
struct Side {
    const char *what;
    bool down;          // corners clockwise as the camera sees them
    std::string extra;  // inside the quad's definition
    bool front;         // the camera sees the quad's front
};

QuadSpec Placed(size_t k, const Side &side, const std::string &material) {
    QuadSpec q;
    q.name = "quad" + std::to_string(k);
    const double cx = k % 2 ? 0.8 : -0.8, cy = k / 2 ? -0.8 : 0.8;
    q.x0 = cx - 0.6, q.x1 = cx + 0.6, q.y0 = cy - 0.6, q.y1 = cy + 0.6;
    q.down = side.down;
    q.material = material;
    q.extra = side.extra;
    return q;
}

// The middle of quad k, clear of its edges.
Region Middle(const std::vector<compute::float4> &picture, size_t k) {
    const double cx = k % 2 ? 0.8 : -0.8, cy = k / 2 ? -0.8 : 0.8;
    return Measure(picture, hydra_scene::cameraZ, cx - 0.45, cx + 0.45, cy - 0.45, cy + 0.45);
}

class GprimSides : public HydraPopulationTest {};

TEST_P(GprimSides, BothSidesReadTheLambertIrradianceWhateverDoubleSidedSays) {
    const std::vector<Side> sides{
        {"front, doubleSided true", false, "    uniform bool doubleSided = 1\n", true},
        {"back, doubleSided true", true, "    uniform bool doubleSided = 1\n", false},
        {"front, doubleSided false", false, "    uniform bool doubleSided = 0\n", true},
        {"back, doubleSided false", true, "    uniform bool doubleSided = 0\n", false},
    };
    // A distant light of irradiance pi (angle 0) from 35 degrees off the
    // camera's axis (its -z turned about x), on the camera's side of the
    // quads: a lambert surface of albedo 0.5 facing it reads 0.5 cos(35).
    constexpr double albedo = 0.5, tilt = 35.0;
    std::string prims = Material("white", Lambert("        color3f inputs:diffuseColor = (0.5, 0.5, 0.5)\n")) +
                        "def DistantLight \"sun\"\n{\n    float inputs:angle = 0\n    float inputs:intensity = " +
                        Num(M_PI) + "\n    float xformOp:rotateX = " + Num(tilt) +
                        "\n    uniform token[] xformOpOrder = [\"xformOp:rotateX\"]\n}\n";
    for (size_t k = 0; k < sides.size(); ++k) prims += Quad(Placed(k, sides[k], "white"));
    const std::vector<compute::float4> picture = Render(Stage(prims), GetParam());
    ASSERT_EQ(picture.size(), size_t(hydra_scene::size) * hydra_scene::size);
    const float expected = float(albedo * std::cos(tilt * M_PI / 180.0));
    for (size_t k = 0; k < sides.size(); ++k) {
        SCOPED_TRACE(sides[k].what);
        // Nothing but the light reaches the quads (they lie in one plane,
        // on black): the reading is the closed form within 0.5 %.
        ExpectReads(Middle(picture, k), compute::float3{expected}, 0.005 * expected);
    }
}

TEST_P(GprimSides, EachFaceFrontsTheWayItsOrientationWindsIt) {
    const std::string left = "    uniform token orientation = \"leftHanded\"\n";
    const std::string right = "    uniform token orientation = \"rightHanded\"\n";
    const std::vector<Side> sides{
        {"counter-clockwise, rightHanded", false, right, true},
        {"clockwise, rightHanded", true, right, false},
        {"counter-clockwise, leftHanded", false, left, false},
        {"clockwise, leftHanded", true, left, true},
    };
    std::string prims = Dome();
    for (size_t k = 0; k < sides.size(); ++k) prims += Quad(Placed(k, sides[k], ""));
    HydraSession session(StageFromText(Stage(prims)), GetParam());
    UseRenderSettings(session, 4);
    const std::vector<compute::float4> facing = session.Render(hydra_scene::size, hydra_scene::size, "facing");
    ASSERT_EQ(facing.size(), size_t(hydra_scene::size) * hydra_scene::size);
    for (size_t k = 0; k < sides.size(); ++k) {
        SCOPED_TRACE(sides[k].what);
        ExpectReads(Middle(facing, k), sides[k].front ? compute::float3{0, 1, 0} : compute::float3{1, 0, 0}, 1e-4);
    }
}

INSTANTIATE_TEST_SUITE_P(Population, GprimSides,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
