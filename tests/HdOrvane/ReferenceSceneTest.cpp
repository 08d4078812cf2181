// Stages that reach the core through more of Hydra than one mesh and one
// light (instancing, basis curves, a textured material, a volume of a VDB
// file, light linking), each
// rendered through real Hydra and compared with the same picture built
// through the core's own Scene API and rendered by the reference render,
// through either of UsdImaging's two ways into the render index.

#include "Support/DensityGrids.h"
#include "Support/EndToEndScene.h"
#include "Support/HydraSession.h"
#include "Support/TexturedStage.h"

#include "RenderCore/Support/ReferenceRender.h"
#include "Internal/Support/TempFolder.h"
#include "Scene/Curve.h"
#include "Scene/Mesh.h"
#include "Scene/Primvar.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/GraphNode.h"
#include "Scene/TransformMatrix.h"
#include "Scene/VolumeAsset.h"
#include "Scene/VolumeBound.h"

#include <nanovdb/util/OpenToNanoVDB.h>
#include <openvdb/openvdb.h>

#include <pixkit/Image.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace orvane::test {
namespace {

using namespace hydra_scene;

// A stage whose picture is the quad of the end-to-end scene (of the
// material `material`, the default when empty) under its light scaled by
// `referenceLight`, and what `more` adds through the Scene API: the
// reference renders exactly that. `shows`, when set, checks what the
// delegate's picture itself must show, so that the two cannot agree on a
// picture that lost what the stage asks for. `byRegion` compares the two
// pictures region by region as well, for a case whose parts could move
// without moving the picture's mean.
struct ReferenceCase {
    const char *what;
    std::string stage;
    float referenceLight;
    std::function<void(MegaKernelRender &)> more;
    std::string material;
    std::function<void(const std::vector<compute::float4> &)> shows;
    bool byRegion = false;
};

// Two colours, reddish and bluish, of the textures below.
constexpr std::array<uint8_t, 3> reddish{230, 60, 30}, bluish{40, 120, 220};

// A checker texture of 2 x 2 texel cells in the two colours, written once
// per test program; the quad's st runs over it once.
const std::string &CheckerTexture() {
    static const TempFolder folder;
    static const std::string path = WriteTexture(folder, "checker.png", [](uint32_t x, uint32_t y) {
        return ((x / 2 + y / 2) % 2) != 0 ? reddish : bluish;
    });
    return path;
}

// A texture whose upper half (the file's first four rows) is reddish and
// lower half bluish.
const std::string &HalvesTexture() {
    static const TempFolder folder;
    static const std::string path =
        WriteTexture(folder, "halves.png", [](uint32_t, uint32_t y) { return y < 4 ? reddish : bluish; });
    return path;
}

// Three straight strands across the quad, in front of it, 0.1 wide: as USD
// linear basis curves and as the core curve the delegate makes of them
// (polylines of the points, the radius in w).
constexpr float strandYs[] = {-0.5f, 0.0f, 0.5f};
constexpr float strandZ = 0.3f, strandWidth = 0.1f;

std::string CurvesText() {
    std::string points;
    for (float y : strandYs)
        for (float x : {-1.0f, -0.3f, 0.3f, 1.0f})
            points += (points.empty() ? "(" : ", (") + std::to_string(x) + ", " + std::to_string(y) + ", " +
                      std::to_string(strandZ) + ")";
    return "def BasisCurves \"strands\"\n{\n"
           "    uniform token type = \"linear\"\n"
           "    int[] curveVertexCounts = [4, 4, 4]\n"
           "    point3f[] points = [" + points + "]\n"
           "    float[] widths = [" + std::to_string(strandWidth) + "] (\n        interpolation = \"constant\"\n    )\n}\n";
}

void AddReferenceCurves(MegaKernelRender &render) {
    auto curve = std::make_shared<Curve>("/World/strands");
    for (float y : strandYs) {
        for (float x : {-1.0f, -0.3f, 0.3f, 1.0f}) curve->controlPoints.push_back({x, y, strandZ, 0.5f * strandWidth});
        curve->strandSizes.push_back(4u);
    }
    curve->motionTransforms.emplace(0.0f, TransformMatrix{});
    curve->basis = Curve::Basis::Linear;
    auto guard = render.GetScene().BeginEditing();
    render.GetScene().AddCurve(std::move(curve));
}

// The quad's right or left half (|x| <= 0.5 about the origin), as a
// prototype or an instance's mesh.
std::string HalfQuadText(const std::string &name) {
    return "def Mesh \"" + name + "\"\n{\n"
           "    int[] faceVertexCounts = [4]\n"
           "    int[] faceVertexIndices = [0, 1, 2, 3]\n"
           "    point3f[] points = [(-0.5, -1, 0), (0.5, -1, 0), (0.5, 1, 0), (-0.5, 1, 0)]\n}\n";
}

// A prim of the native instances: an instanceable reference to the half
// quad, moved by `x`.
std::string InstanceText(const std::string &name, float x) {
    return "def Xform \"" + name + "\" (\n    instanceable = true\n    prepend references = </World/half_source>\n)\n{\n"
           "    double3 xformOp:translate = (" + std::to_string(x) + ", 0, 0)\n"
           "    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n";
}

// A volume in front of the quad: a box of 16 x 10 x 8 voxels of 0.05 whose
// density rises along x from 2 to 12 (so that a box turned or mirrored
// shows), the grid's own transform moving it by `gridOffset`, written once
// per test program as the grid "density" of a VDB file; the stage moves the
// volume prim by `volumeOffset`, so that the volume lies between x = -1.4
// and -0.6, on the left of the picture and partly beside the quad.
constexpr double voxel = 0.05;
const openvdb::Vec3d gridOffset{0.1, 0.05, 0.0};
const compute::float3 volumeOffset{-1.5f, -0.1f, 0.4f};

const std::string &DensityFile() {
    static const TempFolder folder;
    static const std::string path = [] {
        const std::string file = folder.Path("smoke.vdb");
        WriteDensityGrid(file, voxel, gridOffset, {16, 10, 8},
                         [](int x, int, int) { return 2.0f + 10.0f * float(x) / 15.0f; });
        return file;
    }();
    return path;
}

// The volume prim and its density field, the field prim at `fieldPath`
// (under the volume prim as USD's tools write it, or anywhere else).
std::string VolumeText(const std::string &fieldPath) {
    auto v = [](const compute::float3 &c) {
        return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.z) + ")";
    };
    const std::string field = "def OpenVDBAsset \"" + fieldPath.substr(fieldPath.rfind('/') + 1) + "\"\n{\n"
                              "    asset filePath = @" + DensityFile() + "@\n"
                              "    token fieldName = \"density\"\n}\n";
    const bool inside = fieldPath.rfind("/World/smoke/", 0) == 0;
    return "def Volume \"smoke\"\n{\n"
           "    rel field:density = <" + fieldPath + ">\n"
           "    double3 xformOp:translate = " + v(volumeOffset) + "\n"
           "    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n" +
           (inside ? field : std::string()) + "}\n" + (inside ? std::string() : "def Scope \"fields\"\n{\n" + field + "}\n");
}

// The same volume through the Scene API: the file's grid read with OpenVDB
// and converted by NanoVDB's own converter, its world box the grid's, the
// bound placed by the prim's offset, of the scene's default volume material.
void AddReferenceVolume(MegaKernelRender &render) {
    openvdb::initialize();
    openvdb::io::File file(DensityFile());
    file.open();
    const openvdb::FloatGrid::Ptr grid = openvdb::gridPtrCast<openvdb::FloatGrid>(file.readGrid("density"));
    file.close();
    ASSERT_NE(grid, nullptr);
    const nanovdb::GridHandle<nanovdb::HostBuffer> handle = nanovdb::openToNanoVDB(*grid);
    const nanovdb::GridMetaData *meta = handle.gridMetaData();
    ASSERT_NE(meta, nullptr);
    const nanovdb::BBox<nanovdb::Vec3R> &world = meta->worldBBox();
    auto asset = std::make_shared<VolumeAsset>("/World/smoke/density");
    asset->kind = VolumeAsset::NANOVDB_FLOAT;
    asset->boundsMin = {float(world.min()[0]), float(world.min()[1]), float(world.min()[2]), 0.0f};
    asset->boundsMax = {float(world.max()[0]), float(world.max()[1]), float(world.max()[2]), 0.0f};
    asset->data.assign(handle.data(), handle.data() + handle.size());
    auto bound = std::make_shared<VolumeBound>("/World/smoke");
    bound->asset = "/World/smoke";
    TransformMatrix placement;
    placement.matrix = compute::translation(volumeOffset);
    placement.translation = volumeOffset;
    bound->motionTransforms.emplace(0.0f, placement);
    auto guard = render.GetScene().BeginEditing();
    render.GetScene().AddVolumeAsset(asset);
    render.GetScene().AddVolumeBound(bound);
}

// The image the right way up on the quad: the upper half of the quad (st's
// t above 1/2) shows the image's upper half, reddish, and the lower half
// its lower half, bluish.
void ExpectUpperHalfShowsTop(const std::vector<compute::float4> &picture) {
    ASSERT_EQ(picture.size(), size_t(size) * size);
    // 20 pixels per scene unit about the film's centre (rows from its lower
    // edge): the quad's halves are rows 12 to 31 and 32 to 51.
    auto mean = [&picture](int y0, int y1) {
        compute::float4 sum{0.0f};
        for (int y = y0; y < y1; ++y)
            for (int x = 16; x < 48; ++x) sum = sum + picture[size_t(y) * size + size_t(x)];
        return sum;
    };
    const compute::float4 upper = mean(36, 48), lower = mean(16, 28);
    EXPECT_GT(upper.x, upper.z) << "upper half (" << upper.x << ", " << upper.y << ", " << upper.z << ")";
    EXPECT_GT(lower.z, lower.x) << "lower half (" << lower.x << ", " << lower.y << ", " << lower.z << ")";
}

// The volume itself in the picture: the scene without it is mirror-like
// about x = 0 and black beside the quad; the volume lies on the left, partly
// beside the quad, where the light it scatters shows against the black:
// those pixels average 0.005 at least and ten times their mirror image.
void ExpectVolumeShows(const std::vector<compute::float4> &picture) {
    ASSERT_EQ(picture.size(), size_t(size) * size);
    double left = 0.0, right = 0.0;
    int count = 0;
    for (int y = 33; y < 41; ++y)
        for (int x = 2; x < 10; ++x) {
            const compute::float4 &l = picture[size_t(y) * size + size_t(x)];
            const compute::float4 &r = picture[size_t(y) * size + size_t(size - 1 - x)];
            left += l.x + l.y + l.z;
            right += r.x + r.y + r.z;
            count += 3;
        }
    left /= count;
    right /= count;
    EXPECT_GT(left, 0.005) << "covered by the volume " << left << ", its mirror " << right;
    EXPECT_GT(left, 10.0 * right) << "covered by the volume " << left << ", its mirror " << right;
}

// The checker itself on the quad: the pixels at the middle of two
// neighbouring cells near its centre, one of each colour (which is which
// does not matter here), are the one red and the other blue, as the texels.
void ExpectCheckerShows(const std::vector<compute::float4> &picture) {
    ASSERT_EQ(picture.size(), size_t(size) * size);
    // 20 pixels per scene unit about the film's centre (rows from its lower
    // edge): cells 1 and 2 along u of row 1 along v, each 2.5 pixels wide.
    auto at = [&picture](int x, int y) {
        compute::float4 sum{0.0f};
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) sum = sum + picture[size_t(y + dy) * size + size_t(x + dx)];
        return sum;
    };
    const compute::float4 first = at(27, 27), second = at(37, 27);
    EXPECT_NE(first.x > first.z, second.x > second.z)
        << "(" << first.x << ", " << first.y << ", " << first.z << ") next to (" << second.x << ", " << second.y
        << ", " << second.z << ")";
}

std::vector<ReferenceCase> Cases() {
    // Two instances of the half quad, side by side, make the whole quad.
    const std::string pointInstancer =
        "def PointInstancer \"instancer\"\n{\n"
        "    rel prototypes = [</World/instancer/prototypes/half>]\n"
        "    int[] protoIndices = [0, 0]\n"
        "    point3f[] positions = [(-0.5, 0, 0), (0.5, 0, 0)]\n"
        "    def Scope \"prototypes\"\n    {\n" + HalfQuadText("half") + "    }\n}\n";
    const std::string nativeInstances = "class Xform \"half_source\"\n{\n" + HalfQuadText("mesh") + "}\n" +
                                        InstanceText("left", -0.5f) + InstanceText("right", 0.5f);
    // A second light at the first one's place: linked to the quad it doubles
    // the light; linked to nothing it adds none.
    const std::string linkedToQuad = LightText(1.0f, "second",
                                               "    uniform bool collection:lightLink:includeRoot = 0\n"
                                               "    rel collection:lightLink:includes = </World/quad>\n");
    const std::string linkedToNothing =
        LightText(4.0f, "second", "    uniform bool collection:lightLink:includeRoot = 0\n");
    return {
        {"a point instancer", StageAround(pointInstancer), 1.0f, {}, {}, {}, false},
        {"native instances", StageAround(nativeInstances), 1.0f, {}, {}, {}, false},
        {"basis curves", StageText({}, CurvesText()), 1.0f, AddReferenceCurves, {}, {}, false},
        {"a textured material", StageText("/World/look", TexturedMaterialText(CheckerTexture()), QuadStText()), 1.0f,
         [](MegaKernelRender &render) { AddReferenceTexturedLook(render, CheckerTexture()); }, "look",
         ExpectCheckerShows, false},
        {"a texture the right way up", StageText("/World/look", TexturedMaterialText(HalvesTexture()), QuadStText()),
         1.0f, [](MegaKernelRender &render) { AddReferenceTexturedLook(render, HalvesTexture()); }, "look",
         ExpectUpperHalfShowsTop, false},
        {"a volume of a VDB file, its field under the volume prim", StageText({}, VolumeText("/World/smoke/density")),
         1.0f, AddReferenceVolume, {}, ExpectVolumeShows, true},
        {"a volume of a VDB file, its field prim elsewhere", StageText({}, VolumeText("/World/fields/smoke_grid")),
         1.0f, AddReferenceVolume, {}, ExpectVolumeShows, true},
        {"a light linked to the quad", StageText({}, linkedToQuad), 2.0f, {}, {}, {}, false},
        {"a light linked to nothing", StageText({}, linkedToNothing), 1.0f, {}, {}, {}, false},
    };
}

class HydraReferenceScene : public HydraPopulationTest {};

TEST_P(HydraReferenceScene, EachStageAgreesWithItsReferenceRender) {
    for (const ReferenceCase &c : Cases()) {
        SCOPED_TRACE(c.what);
        std::vector<compute::float4> hydra;
        {
            HydraSession session(StageFromText(c.stage), GetParam());
            hydra = RenderThroughHydra(session);
        }
        ReferenceRenderRequest request;
        request.build = [&c](MegaKernelRender &render) {
            AddReferenceQuadAndLight(render, c.material, c.referenceLight);
            if (c.more) c.more(render);
        };
        SetReferenceView(request);
        if (c.shows) c.shows(hydra);
        const std::vector<compute::float4> reference = ReferenceRender(request);
        ExpectPairedImagesAgree(reference, hydra);
        if (c.byRegion) ExpectRegionsAgree(reference, hydra, size, 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Population, HydraReferenceScene,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
