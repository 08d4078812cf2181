// Paint Effects strands in front of a lit quad, rendered through the
// plug-in's render command, against one core curve with the same control
// points and the same quad built through the core's API, both lit by the
// fill's default light from straight above (which leaves the camera-facing
// strands themselves dark: they show against the quad).

#include "Support/MayaMeshes.h"
#include "Support/MayaPluginFixture.h"

#include "RenderCore/Support/ReferenceRender.h"

#include "FakeCurves.h"

#include "Scene/Curve.h"
#include "Scene/Mesh.h"

namespace orvane::test {
namespace {

const compute::float3 kEye{0.0f, 0.0f, 4.0f};

// Eight level strands of four points across the middle of the view.
std::vector<fakemaya::PaintEffectsLine> Strands() {
    std::vector<fakemaya::PaintEffectsLine> lines;
    for (int s = 0; s < 8; ++s) {
        fakemaya::PaintEffectsLine line;
        for (int j = 0; j < 4; ++j) {
            line.points.emplace_back(-0.9 + 0.6 * j, -0.7 + 0.2 * s, 0.0);
            line.widths.push_back(0.04);
        }
        lines.push_back(line);
    }
    return lines;
}

// The quad behind the strands, as the core builds it from the Maya mesh.
void AddBackdrop(MegaKernelRender &render) {
    std::shared_ptr<Mesh> mesh = CoreTiltedQuad("backdrop", {compute::float3{0.0f, 0.0f, -1.0f}});
    auto guard = render.GetScene().BeginEditing();
    render.GetScene().AddMesh(mesh);
}

TEST_F(MayaPluginTest, PaintEffectsStrandsAgreeWithTheReferenceRender) {
    Globals();
    AddCamera("camera1", kEye);
    AddMesh("backdrop", TiltedQuadData(), Translation(0, 0, -1));
    MObject transform = fakemaya::CreateNode("transform", "stroke1");
    fakemaya::SetPaintEffectsLines(fakemaya::CreateNode("stroke", "stroke1Shape", transform), 0.0, Strands());
    ASSERT_TRUE(RenderFrame(64, 64, "camera1"));
    const std::vector<compute::float4> shown = RenderViewImage();
    ASSERT_EQ(shown.size(), 64u * 64u);

    ReferenceRenderRequest reference;
    reference.build = [](MegaKernelRender &render) {
        auto curve = std::make_shared<Curve>("strands");
        for (const auto &line : Strands()) {
            curve->strandSizes.push_back(static_cast<uint32_t>(line.points.size()));
            for (size_t j = 0; j < line.points.size(); ++j)
                curve->controlPoints.push_back(compute::float4{float(line.points[j].x), float(line.points[j].y),
                                                               float(line.points[j].z), float(line.widths[j])});
        }
        curve->materialId = "default";
        {
            auto guard = render.GetScene().BeginEditing();
            render.GetScene().AddCurve(curve);
        }
        AddBackdrop(render);
        AddDefaultSky(render);
    };
    reference.camera = HandBuiltCamera(kEye);
    ExpectPairedImagesAgree(ReferenceRender(reference), shown);

    // As the user sees it: the strands hide a good share of the lit quad.
    ReferenceRenderRequest quadAlone;
    quadAlone.build = [](MegaKernelRender &render) {
        AddBackdrop(render);
        AddDefaultSky(render);
    };
    quadAlone.camera = HandBuiltCamera(kEye);
    auto mean = [](const std::vector<compute::float4> &image) {
        double sum = 0.0;
        for (const auto &p : image) sum += p.x;
        return sum / static_cast<double>(image.size());
    };
    EXPECT_LT(mean(shown), 0.85 * mean(ReferenceRender(quadAlone)));
    EXPECT_TRUE(fakemaya::OffMainThreadCalls().empty());
}

} // namespace
} // namespace orvane::test
