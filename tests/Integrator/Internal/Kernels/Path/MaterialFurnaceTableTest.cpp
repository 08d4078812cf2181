// Materials under a white dome, under every integrator: a sphere of radius 1
// under a dome of radiance 1, its disc filling the film. A convex object sees
// nothing but the dome, so a white material that absorbs nothing reads 1, an
// emission e over a white base 1 + e; a material that reads more creates
// light, one that reads less loses it. Each row names what the disc must read
// and how closely, and the integrators it holds under.
//
// The rows are grouped by the part of the shading they check; each group is
// one list below, and the table runs them all.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Support/PathBudget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// What a row builds: the material "m" (and, where the row needs them,
// settings of its own); the table adds the sphere, the dome and the camera
// unless `ownGeometry` says the builder adds its own.
using FurnaceBuilder = std::function<void(MegaKernelRender &)>;

struct FurnaceRow {
    const char *name;
    FurnaceBuilder build;
    float3 expected;
    // The bound on |mean - expected| per channel, as a fraction of the
    // expected value (or absolute where expected is 0).
    float tolerance;
    // The integrators the row holds under.
    std::vector<INTEGRATOR_TYPE> integrators = {INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT, INTEGRATOR_SEPARABLE,
                                                INTEGRATOR_GI_CACHING};
    bool ownGeometry = false;
    uint32_t samples = 64;
    // No pixel may read above this (a stuck pixel); <= 0: no bound.
    float pixelBound = 0.0f;
};

// A standard_surface material "m" of white base whose other inputs `set` gives.
FurnaceBuilder StandardSurface(const std::function<void(GraphNode &)> &set) {
    return [set](MegaKernelRender &render) {
        render.AddNodeMaterial("m", "standard_surface", [&set](GraphNode &node) {
            node.SetValue("base", 1.0f, false);
            node.SetValue("base_color", float3{1.0f}, false);
            set(node);
        });
    };
}

// A white metal of the standard surface at this roughness and anisotropy.
FurnaceBuilder WhiteMetal(float roughness, float anisotropy) {
    return StandardSurface([roughness, anisotropy](GraphNode &node) {
        node.SetValue("metalness", 1.0f, false);
        node.SetValue("specular_roughness", roughness, false);
        node.SetValue("specular_anisotropy", anisotropy, false);
    });
}

// --- the standard surface's lobes -------------------------------------------
std::vector<FurnaceRow> LobeRows() {
    return {
        {"white diffuse", StandardSurface([](GraphNode &node) { node.SetValue("specular", 0.0f, false); }),
         float3{1.0f}, 0.01f},
        // An anisotropy of 1 is the grain at its limit, not a lobe of no
        // width that reflects nothing.
        {"white metal roughness 0.1 anisotropy 1", WhiteMetal(0.1f, 1.0f), float3{1.0f}, 0.01f},
        {"white metal roughness 0.3 anisotropy 1", WhiteMetal(0.3f, 1.0f), float3{1.0f}, 0.01f},
        {"white metal roughness 1 anisotropy 1", WhiteMetal(1.0f, 1.0f), float3{1.0f}, 0.01f},
        {"white vray metal anisotropy 1",
         [](MegaKernelRender &render) {
             render.AddNodeMaterial("m", "vray_mat", [](GraphNode &node) {
                 node.SetValue("metalness", 1.0f, false);
                 node.SetValue("diffuse_color", float3{1.0f}, false);
                 node.SetValue("reflection_color", float3{1.0f}, false);
                 node.SetValue("reflection_glossiness", 0.7f, false);
                 node.SetValue("specular_anisotropy", 1.0f, false);
             });
         },
         float3{1.0f}, 0.01f},
        {"white plastic roughness 0.3 anisotropy 1", StandardSurface([](GraphNode &node) {
             node.SetValue("specular", 1.0f, false);
             node.SetValue("specular_IOR", 1.5f, false);
             node.SetValue("specular_roughness", 0.3f, false);
             node.SetValue("specular_anisotropy", 1.0f, false);
         }),
         float3{1.0f}, 0.01f},
        // The multiple-scattering term makes up what the anisotropic lobe's
        // single scattering loses, not what an isotropic one would.
        {"white metal roughness 1 anisotropy 0.5", WhiteMetal(1.0f, 0.5f), float3{1.0f}, 0.004f},
        {"white metal roughness 1 anisotropy 0.9", WhiteMetal(1.0f, 0.9f), float3{1.0f}, 0.004f},
        {"white metal roughness 1 anisotropy 0.999", WhiteMetal(1.0f, 0.999f), float3{1.0f}, 0.004f},
    };
}

// --- subsurface, thin walls and mixes ----------------------------------------
std::vector<FurnaceRow> SubsurfaceAndMixRows() { return {}; }

// --- emission and mixes' unfilled shares -------------------------------------
std::vector<FurnaceRow> EmissionAndShareRows() { return {}; }

// --- hair and rough refraction --------------------------------------------------
std::vector<FurnaceRow> HairAndRefractionRows() { return {}; }

struct FurnaceCase {
    FurnaceRow row;
    INTEGRATOR_TYPE integrator;
};

std::vector<FurnaceCase> AllCases() {
    std::vector<FurnaceCase> cases;
    for (const auto &rows : {LobeRows(), SubsurfaceAndMixRows(), EmissionAndShareRows(), HairAndRefractionRows()})
        for (const FurnaceRow &row : rows)
            for (INTEGRATOR_TYPE integrator : row.integrators) cases.push_back({row, integrator});
    return cases;
}

class MaterialFurnace : public ::testing::TestWithParam<FurnaceCase> {};

TEST_P(MaterialFurnace, TheDiscReadsWhatTheMaterialKeeps) {
    const FurnaceCase &c = GetParam();
    MegaKernelRender render{c.integrator};
    render.Settings().depth = 64;
    c.row.build(render);
    if (!c.row.ownGeometry) {
        render.AddSphere("ball", float3{0.0f}, 1.0f, "m", 48, 96);
        render.AddDomeLight("sky", float3{1.0f});
        // The film's corners stay inside the sphere's outline.
        render.SetCamera(float3{0.0f, 0.0f, -3.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.49f);
    }
    const int samples = DividedSamples(static_cast<int>(c.row.samples));
    ASSERT_TRUE(render.Render(32, 32, static_cast<uint32_t>(samples)));
    const std::vector<float4> beauty = render.Download("beauty");
    const float4 mean = MegaKernelRender::Mean(beauty);
    const float widen = static_cast<float>(NoiseWidening(static_cast<int>(c.row.samples)));
    for (int ch = 0; ch < 3; ++ch) {
        const float expected = c.row.expected[ch];
        const float bound = c.row.tolerance * widen * (expected > 0.0f ? expected : 1.0f);
        EXPECT_NEAR(mean[ch], expected, bound) << c.row.name << " under " << IntegratorName(c.integrator)
                                               << ", channel " << ch;
    }
    if (c.row.pixelBound > 0.0f) {
        float brightest = 0.0f;
        for (const float4 &p : beauty) brightest = std::max({brightest, p.x, p.y, p.z});
        EXPECT_LE(brightest, c.row.pixelBound) << c.row.name << " under " << IntegratorName(c.integrator);
    }
    for (const float4 &p : beauty)
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.row.name;
}

INSTANTIATE_TEST_SUITE_P(Materials, MaterialFurnace, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<FurnaceCase> &info) {
                             std::string name;
                             for (const char *ch = info.param.row.name; *ch; ++ch) {
                                 if (std::isalnum(static_cast<unsigned char>(*ch))) name += *ch;
                                 else if (*ch == ' ' && !name.empty() && name.back() != '_') name += '_';
                             }
                             return name + "_" + IntegratorName(info.param.integrator);
                         });

} // namespace
} // namespace orvane::test
