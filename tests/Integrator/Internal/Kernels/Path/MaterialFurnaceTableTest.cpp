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
    // The bound under GI caching where it differs from `tolerance` (> 0):
    // its probes promise the path tracers' picture within a few per cent.
    float cachingTolerance = 0.0f;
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
// A white subsurface ball: every channel walks a medium of albedo near 1.
FurnaceBuilder WhiteSubsurface(float anisotropy, int thinWalled) {
    return StandardSurface([=](GraphNode &node) {
        node.SetValue("specular", 0.0f, false);
        node.SetValue("subsurface", 1.0f, false);
        node.SetValue("subsurface_color", float3{1.0f}, false);
        node.SetValue("subsurface_scale", 0.5f, false);
        node.SetValue("subsurface_anisotropy", anisotropy, false);
        node.SetValue("thin_walled", thinWalled, false);
    });
}

// A "mix_surface" "m" of a white lambert and a clear glass, half each; with
// the glossy filter on (the default) the glass lets the light through after
// a rough bounce, the lambert does not.
void LambertAndGlassMix(MegaKernelRender &render) {
    std::shared_ptr<GraphMaterial> material = GraphMaterial::Create("m");
    GraphNode &mix = *material->CreateNode("mix_surface", "m_mix").get();
    GraphNode &lambert = *material->CreateNode("lambert", "m_lambert").get();
    lambert.SetValue("color", float3{1.0f}, false);
    GraphNode &glass = *material->CreateNode("standard_surface", "m_glass").get();
    glass.SetValue("base", 1.0f, false);
    glass.SetValue("base_color", float3{1.0f}, false);
    glass.SetValue("specular", 1.0f, false);
    glass.SetValue("specular_roughness", 0.0f, false);
    glass.SetValue("specular_IOR", 1.5f, false);
    glass.SetValue("transmission", 1.0f, false);
    material->ConnectNodes("m_mix", "layer_0", "m_lambert", "out");
    material->ConnectNodes("m_mix", "layer_1", "m_glass", "out");
    mix.SetValue("weight_0", 0.5f, false);
    mix.SetValue("weight_1", 0.5f, false);
    material->SetRoot("m_mix");
    auto guard = render.GetScene().BeginEditing();
    render.GetScene().AddMaterial(std::move(material));
}

std::vector<FurnaceRow> SubsurfaceAndMixRows() {
    return {
        // The walk's phase function at backward anisotropies: the medium's
        // albedo must still give back what the ball takes in.
        {"white subsurface of anisotropy -0.9", WhiteSubsurface(-0.9f, 0), float3{1.0f}, 0.01f},
        {"white subsurface of anisotropy -0.5", WhiteSubsurface(-0.5f, 0), float3{1.0f}, 0.01f},
        {"white subsurface of anisotropy -0.2", WhiteSubsurface(-0.2f, 0), float3{1.0f}, 0.01f},
        // A thin wall transmits diffusely after a rough bounce too.
        {"white thin-walled subsurface", WhiteSubsurface(0.0f, 1), float3{1.0f}, 0.01f},
        {"mix of white lambert and clear glass", LambertAndGlassMix, float3{1.0f}, 0.01f},
    };
}

// --- emission and mixes' unfilled shares -------------------------------------
// A white diffuse standard surface ("m") of base colour `base` that emits
// `emission`: it reads base + emission.
FurnaceBuilder Glowing(float base, float emission) {
    return StandardSurface([base, emission](GraphNode &node) {
        node.SetValue("base_color", float3{base}, false);
        node.SetValue("specular", 0.0f, false);
        node.SetValue("emission", emission, false);
        node.SetValue("emission_color", float3{1.0f}, false);
    });
}

// A mix_surface "m" of one white lambert at weight 0.5 and no other layer:
// the half no layer takes is black.
void HalfMix(MegaKernelRender &render) {
    std::shared_ptr<GraphMaterial> material = GraphMaterial::Create("m");
    const auto &white = material->CreateNode("lambert", "white");
    white->SetValue("color", float3{1.0f}, false);
    white->SetValue("diffuse_weight", 1.0f, false);
    material->CreateNode("mix_surface", "mix")->SetValue("weight_0", 0.5f, false);
    material->ConnectNodes("mix", "layer_0", "white", "out");
    material->SetRoot("mix");
    auto guard = render.GetScene().BeginEditing();
    render.GetScene().AddMaterial(std::move(material));
}

std::vector<FurnaceRow> EmissionAndShareRows() {
    return {
        {"white base emitting 1", Glowing(1.0f, 1.0f), float3{2.0f}, 0.01f},
        {"half grey base emitting half", Glowing(0.5f, 0.5f), float3{1.0f}, 0.01f},
        // Each sample takes the layer or nothing: at 256 samples the
        // choice's noise under GI caching is a third of the bound.
        {.name = "mix of one white lambert at half weight",
         .build = HalfMix,
         .expected = float3{0.5f},
         .tolerance = 0.01f,
         .samples = 256},
    };
}

// --- hair and rough refraction --------------------------------------------------
// A mat of white fibres (the hair node without melanin, of the given
// roughness) under the white dome, seen from above: three layers of
// parallel strands with gaps between them, so that the picture holds light
// scattered once, light passed from fibre to fibre and the dome between
// them, and every pixel reads 1.
FurnaceBuilder WhiteHairMat(float roughness) {
    return [roughness](MegaKernelRender &render) {
        std::shared_ptr<GraphMaterial> material = GraphMaterial::Create("hair");
        GraphNode *node = material->CreateNode("hair", "fibre").get();
        ASSERT_NE(node, nullptr);
        node->SetValue("melanin", 0.0f, false);
        node->SetValue("pheomelanin", 0.0f, false);
        node->SetValue("roughness_x", roughness, false);
        material->SetRoot("fibre");
        {
            auto guard = render.GetScene().BeginEditing();
            render.GetScene().AddMaterial(std::move(material));
        }
        auto curve = std::make_shared<orvane::Curve>("fibres");
        for (int layer = 0; layer < 3; ++layer)
            for (int strand = 0; strand < 26; ++strand) {
                const float y = -1.0f + 0.08f * static_cast<float>(strand) + 0.027f * static_cast<float>(layer);
                const float z = -0.07f * static_cast<float>(layer);
                for (int k = 0; k < 9; ++k) curve->controlPoints.push_back(float4{-1.6f + 0.4f * k, y, z, 0.025f});
                curve->strandSizes.push_back(9u);
            }
        curve->materialId = "hair";
        {
            auto guard = render.GetScene().BeginEditing();
            render.GetScene().AddCurve(curve);
        }
        render.AddDomeLight("sky", float3{1.0f});
        render.SetCamera(float3{0.0f, 0.0f, 5.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.36f);
    };
}

// The hair rows read the whole image; the rough glass and the V-Ray-style
// refraction the disc, with no pixel of either above 1.5 (a path that stayed
// inside the glass for a few hits once brought back hundreds).
std::vector<FurnaceRow> HairAndRefractionRows() {
    FurnaceRow hair02{"white hair roughness 0.2", WhiteHairMat(0.2f), float3{1.0f}, 0.015f};
    FurnaceRow hair05{"white hair roughness 0.5", WhiteHairMat(0.5f), float3{1.0f}, 0.015f};
    FurnaceRow hair1{"white hair roughness 1", WhiteHairMat(1.0f), float3{1.0f}, 0.015f};
    for (FurnaceRow *row : {&hair02, &hair05, &hair1}) {
        row->ownGeometry = true;
        row->cachingTolerance = 0.04f;
    }
    FurnaceRow glass{"rough glass",
                     StandardSurface([](GraphNode &node) {
                         node.SetValue("transmission", 1.0f, false);
                         node.SetValue("specular_roughness", 0.3f, false);
                         node.SetValue("specular_IOR", 1.5f, false);
                     }),
                     float3{1.0f}, 0.01f};
    FurnaceRow refraction{"vray refraction glossiness 0.7",
                          [](MegaKernelRender &render) {
                              render.AddNodeMaterial("m", "vray_mat", [](GraphNode &node) {
                                  node.SetValue("diffuse_color", float3{0.0f}, false);
                                  node.SetValue("reflection_color", float3{1.0f}, false);
                                  node.SetValue("reflection_glossiness", 0.7f, false);
                                  node.SetValue("transmission", 1.0f, false);
                                  node.SetValue("transmission_color", float3{1.0f}, false);
                                  node.SetValue("transmission_glossiness", 0.7f, false);
                              });
                          },
                          float3{1.0f}, 0.01f};
    for (FurnaceRow *row : {&glass, &refraction}) row->pixelBound = 1.5f;
    return {hair02, hair05, hair1, glass, refraction};
}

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
    // GI caching's picture is a weighted average that settles as its probes
    // learn: fewer samples leave a younger cache, not a noisier estimate of
    // the same picture (at an eighth of them white hair read 0.42), so its
    // rows keep their samples where the sanitizers divide the others'.
    const bool caching = c.integrator == INTEGRATOR_GI_CACHING;
    const int samples = caching ? static_cast<int>(c.row.samples) : DividedSamples(static_cast<int>(c.row.samples));
    ASSERT_TRUE(render.Render(32, 32, static_cast<uint32_t>(samples)));
    const std::vector<float4> beauty = render.Download("beauty");
    const float4 mean = MegaKernelRender::Mean(beauty);
    const float widen = caching ? 1.0f : static_cast<float>(NoiseWidening(static_cast<int>(c.row.samples)));
    for (int ch = 0; ch < 3; ++ch) {
        const float expected = c.row.expected[ch];
        const float tolerance = c.integrator == INTEGRATOR_GI_CACHING && c.row.cachingTolerance > 0.0f
                                    ? c.row.cachingTolerance
                                    : c.row.tolerance;
        const float bound = tolerance * widen * (expected > 0.0f ? expected : 1.0f);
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
