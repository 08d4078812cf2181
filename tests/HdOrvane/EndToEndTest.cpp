// A quad lit by a rect light, seen by a camera, authored in the fake Hydra
// and rendered through the delegate's render thread into a "color" buffer,
// agrees with the same scene built through the core's own API and rendered
// by the reference render; so does the same scene with a box of fog, a
// volume prim reading its density from a VDB file.

#include "Support/EndToEndScene.h"
#include "Support/HydraSession.h"

#include "HdKsRenderState.h"

#include "Internal/Support/TempFolder.h"
#include "RenderCore/Support/ReferenceRender.h"
#include "Scene/Light.h"
#include "Scene/Scene.h"
#include "Scene/ShaderGraph/GraphVolumeMaterial.h"
#include "Scene/VolumeAsset.h"
#include "Scene/VolumeBound.h"
#include "sdf/SdfAssetPath.h"

#include <nanovdb/util/GridBuilder.h>
#include <openvdb/openvdb.h>

#include <gtest/gtest.h>

#include <cmath>

namespace orvane::test {
namespace {

using namespace hydra_scene;

TEST(HydraEndToEnd, QuadUnderRectLightAgreesWithReferenceRender) {
    HydraEnvironment environment;
    std::vector<compute::float4> hydra;
    {
        HydraSession session;
        // The reference's film filter and clamps.
        UseReferenceSettings(session);
        AddQuadLightAndCamera(session);
        HdKsRenderBuffer *color = session.AddBuffer("/Render/color", size, size);
        session.Bind("color", color);
        session.SetViewport(size, size);
        ASSERT_TRUE(session.RunToConvergence());
        EXPECT_EQ(session.Core().AccumulatedSamples(), 64u);
        const auto *pixels = static_cast<const compute::float4 *>(color->Map());
        hydra.assign(pixels, pixels + size * size);
    }

    ReferenceRenderRequest request;
    request.build = [](MegaKernelRender &render) {
        AddReferenceQuadAndLight(render);
    };
    SetReferenceView(request);
    const std::vector<compute::float4> reference = ReferenceRender(request);
    ExpectPairedImagesAgree(reference, hydra);
}

// The fog: voxels 0 to 7 of density 1 on each axis, 1/8 apart, filling the
// unit cube, which its transform moves between the quad and the light.
constexpr int fogVoxels = 8;
const compute::float3 fogCorner{-0.5f, -0.5f, 0.4f};
constexpr float fogAlbedo = 0.6f, fogDensity = 1.5f;

std::shared_ptr<GraphVolumeMaterial> FogMaterial(const std::string &name) {
    std::shared_ptr<GraphVolumeMaterial> material = GraphVolumeMaterial::Create(name);
    const auto &node = material->CreateNode("standard_volume", "fog_volume");
    EXPECT_TRUE(node) << "standard_volume is not registered";
    if (!node) return material;
    node->SetValue("albedo", compute::float3{fogAlbedo}, false);
    node->SetValue("density_scale", fogDensity, false);
    material->SetRoot("fog_volume");
    return material;
}

TEST(HydraEndToEnd, AVolumePrimOfFogAgreesWithReferenceRender) {
    HydraEnvironment environment;
    openvdb::initialize();
    TempFolder files;
    const std::string file = (files.path / "fog.vdb").string();
    {
        openvdb::FloatGrid::Ptr grid = openvdb::FloatGrid::create(0.0f);
        grid->setName("density");
        grid->setTransform(openvdb::math::Transform::createLinearTransform(1.0 / fogVoxels));
        grid->denseFill(openvdb::CoordBBox(openvdb::Coord(0), openvdb::Coord(fogVoxels - 1)), 1.0f, true);
        openvdb::io::File(file).write({grid});
    }

    std::vector<compute::float4> hydra;
    {
        HydraSession session;
        UseReferenceSettings(session);
        AddQuadLightAndCamera(session);

        const SdfPath fog("/World/fog"), field("/World/fog/density"), material("/World/fogMaterial");
        GfMatrix4d m(1.0);
        m.SetTranslate(fogCorner.x, fogCorner.y, fogCorner.z);
        session.scene->SetTransform(fog, m);
        session.scene->SetMaterialId(fog, material);
        session.scene->Set(field, UsdVolTokens->filePath, VtValue(SdfAssetPath(file)));
        session.scene->Set(field, UsdVolTokens->fieldName, VtValue(TfToken("density")));
        session.scene->SetVolumeFields(fog, {HdVolumeFieldDescriptor{TfToken("density"), UsdVolTokens->openvdbAsset, field}});
        session.index->InsertRprim(HdPrimTypeTokens->volume, session.scene.get(), fog);
        {
            // The volume material as a material prim hands it over.
            HdKsSceneLock lock;
            HdKsRenderState::Get()->AddPendingVolumeMaterial(session.Core().GetScene(), FogMaterial(material.GetString()));
        }

        HdKsRenderBuffer *color = session.AddBuffer("/Render/color", size, size);
        session.Bind("color", color);
        session.SetViewport(size, size);
        testing::internal::CaptureStdout(); // the field loading's own line
        ASSERT_TRUE(session.RunToConvergence());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(session.Core().AccumulatedSamples(), 64u);
        const auto *pixels = static_cast<const compute::float4 *>(color->Map());
        hydra.assign(pixels, pixels + size * size);
    }

    ReferenceRenderRequest request;
    request.build = [](MegaKernelRender &render) {
        AddReferenceQuadAndLight(render);
        nanovdb::GridBuilder<float> builder(0.0f);
        builder([](const nanovdb::Coord &) { return 1.0f; },
                nanovdb::CoordBBox(nanovdb::Coord(0), nanovdb::Coord(fogVoxels - 1)));
        auto handle = builder.getHandle<>();
        auto asset = std::make_shared<VolumeAsset>("fog/density");
        asset->kind = VolumeAsset::NANOVDB_FLOAT;
        asset->boundsMin = compute::float4{0.0f, 0.0f, 0.0f, 0.0f};
        asset->boundsMax = compute::float4{1.0f, 1.0f, 1.0f, 0.0f};
        asset->data.assign(handle.data(), handle.data() + handle.size());
        auto bound = std::make_shared<VolumeBound>("fog");
        bound->asset = "fog";
        bound->materialId = "fog material";
        TransformMatrix placement;
        placement.matrix = compute::make_float4x4(1.0f);
        placement.matrix[3] = compute::float4{fogCorner.x, fogCorner.y, fogCorner.z, 1.0f};
        bound->motionTransforms.emplace(0.0f, placement);
        auto guard = render.GetScene().BeginEditing();
        render.GetScene().AddVolumeMaterial(FogMaterial("fog material"));
        render.GetScene().AddVolumeAsset(asset);
        render.GetScene().AddVolumeBound(bound);
    };
    SetReferenceView(request);
    const std::vector<compute::float4> reference = ReferenceRender(request);
    ASSERT_EQ(reference.size(), hydra.size());
    // The fog is seen: it changes the picture from the quad's alone.
    ReferenceRenderRequest bare = request;
    bare.build = [](MegaKernelRender &render) {
        AddReferenceQuadAndLight(render);
    };
    const std::vector<compute::float4> withoutFog = ReferenceRender(bare);
    double fogEffect = 0.0;
    for (size_t i = 0; i < reference.size(); ++i) fogEffect += std::abs(reference[i].x - withoutFog[i].x);
    EXPECT_GT(fogEffect / double(reference.size()), 0.01) << "the fog must matter for the agreement to mean anything";
    ExpectPairedImagesAgree(reference, hydra);
}

} // namespace
} // namespace orvane::test
