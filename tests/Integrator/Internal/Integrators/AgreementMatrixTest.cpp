// Every integrator against the mega-kernel on every kind of scene, as a user
// renders them through the render core: the wavefront integrator, the
// separable photon-mapping integrator with each photon mapper the
// "PhotonMapper" setting names, and the GI-caching integrator, each cell
// one test named integrator_mapper_scene.
//
// A cell renders small (16 x 16; the GI-caching integrator's 64 x 64, see
// kGICachingSide) and takes its images pass by pass; the mean of every
// quarter of the image over the passes (over pairs of passes for the
// separable integrator, whose odd passes alone carry the photons) and its
// standard error from the spread between passes are compared with the
// mega-kernel's at the same size. The unbiased integrators agree within the
// noise of the difference (Student's t at a false-failure rate of 1e-6). Two estimators are biased, and their
// cells allow a stated bound besides the noise:
// - the photon gather (the separable integrator) blurs caustics over its
//   search radius, which here is at most one pixel's footprint: where a
//   scene has caustic casters the bound is 5 % of the block mean (the
//   caustic tests of the separable integrator measure 1-3 % on their box);
// - the GI-caching integrator fits a 32 x 32 x 32 grid of probes of four
//   spherical Gaussians each to the indirect light: its direct light is a
//   path tracer's, and its probes promise the indirect light within 10 %
//   over a block of several cells a side (AurenIntegratorTest.cpp derives
//   the band), so its bound is 10 % of the block mean; after its 200
//   warm-up passes at 64 x 64 the cells read within 1 % of the
//   mega-kernel's image mean and their worst blocks at a third of that
//   bound at most. Through media and subsurface walks its camera paths are
//   traced as a path tracer traces them (delta tracking, a light sample at
//   every scatter point, the walker's walk) up to the first surface they do
//   not pass, so the probes behind them are the only bias there too. A
//   caustic is a spike of light that four smooth lobes a probe cannot
//   hold: where a scene has caustic casters its bound is 25 % (the floor
//   under the glass ball reads 20 % low). Its picture averages its samples
//   with weights that grow as its probes learn: each pass's own image
//   (from what it added to the sums and the weights) is a unit.
//
// The scenes: a diffuse Cornell-like box (walls caustic receivers), a glass
// ball in it (a caustic caster), a scattering sphere bounded by a mesh, a
// box of constant density and a slab of varying density (NanoVDB grids), a
// subsurface ball, a splat cloud in front of the box, a thin lens with
// depth of field over the subsurface ball and over a diffuse one, the
// physical lens camera, a moving occluder's motion
// blur, and a procedural texture on the walls.

#include "Integrator/Integrator.h"
#include "Integrator/Internal/Integrators/AurenRT/AurenIntegrator.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidedMCMCPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidedPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/H2DPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/MCMCPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/OBBPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/vmfPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/SeparableIntegrator.h"
#include "Integrator/Internal/Support/RenderAgreement.h"
#include "Scene/GaussianSplatting.h"
#include "Scene/Geometry.h"
#include "Support/PathBudget.h"
#include "Support/StatisticReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

namespace orvane::test {
namespace {

// Images of side x side pixels in 2 x 2 blocks. The GI-caching integrator
// trains its probes with one path per pixel and step, so its cells render
// larger: at 16 x 16 pixels its probes get one or two training paths per
// step and hold after 120 passes 55-75 % of the box's light, at 64 x 64
// 80-90 %.
constexpr uint32_t kSide = 16, kGICachingSide = 64;
constexpr uint32_t kBlocksPerRow = 2, kBlocks = kBlocksPerRow * kBlocksPerRow;

// ---- scenes ----

struct Scene {
    std::string name;
    std::function<void(MegaKernelRender &)> build;
    int depth = 4;
    // The scene has caustic casters: the photon gather's bias applies.
    bool casters = false;
};

void Box(MegaKernelRender &r) { LampLitBox(r, GEOMETRY_FLAG_CAUSTIC_RECEIVER); }

void Glass(MegaKernelRender &r) {
    Box(r);
    r.Settings().glossyFilter = 0.0f; // the photons carry the caustic the mega-kernel must not blur
    r.AddMaterial("glass", {float3{1.0f}, float3{0.0f}, 1.0f, 1.0f, 0.0f, 1.0f});
    r.AddSphere("ball", float3{0.0f, -0.5f, 0.3f}, 0.4f, "glass", 12, 24);
    auto guard = r.GetScene().BeginEditing();
    r.GetScene().GetMesh("ball")->SetFlag(GEOMETRY_FLAG_CAUSTIC_CASTER, true);
}

void MeshMedium(MegaKernelRender &r) {
    Box(r);
    AddVolumeMaterial(r, "cloud_medium", float3{0.8f}, 2.0f);
    AddMeshVolume(r, "cloud", float3{0.0f, -0.3f, 0.3f}, 0.45f, "cloud_medium");
}

// A medium of albedo 0.8 in a NanoVDB grid over [lower, upper].
void AddGridFog(MegaKernelRender &r, const std::string &name, const float3 &lower, const float3 &upper,
                const std::function<float(const nanovdb::Coord &)> &density) {
    AddVolumeMaterial(r, name + "_medium", float3{0.8f}, 1.5f);
    AddVolumeGrid(r, name, lower, upper, name + "_medium", density);
}

void ConstantBox(MegaKernelRender &r) {
    Box(r);
    AddGridFog(r, "block", float3{-0.5f, -1.0f, -0.2f}, float3{0.5f, 0.0f, 0.8f},
               [](const nanovdb::Coord &) { return 1.0f; });
}

void VDBMedium(MegaKernelRender &r) {
    Box(r);
    AddGridFog(r, "slab", float3{-0.7f, -0.7f, -0.2f}, float3{0.7f, 0.7f, 0.3f},
               [](const nanovdb::Coord &c) { return 0.25f * static_cast<float>(c[0] % 4 + c[1] % 3); });
}

void Subsurface(MegaKernelRender &r) {
    Box(r);
    AddSubsurfaceMaterial(r, "skin", float3{0.9f, 0.6f, 0.4f}, float3{0.5f, 0.25f, 0.1f}, 0.3f);
    r.AddSphere("ball", float3{0.0f, -0.4f, 0.3f}, 0.4f, "skin", 12, 24);
}

void Splats(MegaKernelRender &r) {
    Box(r);
    auto set = std::make_shared<GaussianSplatting>("cloud");
    for (int i = 0; i < 12; ++i) {
        SplatGaussian s;
        s.position = float3{0.25f * (i % 4) - 0.375f, 0.25f * (i / 4) - 0.25f, 0.2f};
        s.scale = float3{0.08f, 0.08f, 0.02f};
        s.quat = float4{0.0f, 0.0f, 0.0f, 1.0f};
        s.radiance = float4{0.9f, 0.7f, 0.3f, 0.8f};
        set->splats.push_back(s);
    }
    set->intensity = 0.0f; // seen, not lighting
    auto guard = r.GetScene().BeginEditing();
    r.GetScene().AddGaussianSplatting(set);
}

void DepthOfField(MegaKernelRender &r) {
    Camera &camera = r.SceneCamera();
    camera.depthOfField = 1u;
    camera.fstop = 0.5f;
    camera.focusDistance = 1.2f;
}

void ThinLens(MegaKernelRender &r) {
    Subsurface(r);
    DepthOfField(r);
}

// The same lens over a diffuse ball, which every integrator renders.
void ThinLensDiffuse(MegaKernelRender &r) {
    Box(r);
    r.AddMaterial("clay", {float3{0.9f, 0.6f, 0.4f}});
    r.AddSphere("ball", float3{0.0f, -0.4f, 0.3f}, 0.4f, "clay", 12, 24);
    DepthOfField(r);
}

// A uniform sky of 0.5 through the lens system, which sees the sky whole
// only on a film back far wider than a pinhole's (the pixels the lens
// blocks add no weight); a black card behind the camera is the scene's
// only surface.
void LensCamera(MegaKernelRender &r) {
    r.Settings().setString("CameraType", "Physical");
    r.AddMaterial("black", {float3{0.0f}});
    r.AddSquareZ("behind", 100.0f, 0.1f, float3{0.0f, 0.0f, -1.0f}, "black");
    r.AddDomeLight("sky", float3{0.5f});
    r.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 80.0f);
}

void MotionBlur(MegaKernelRender &r) {
    r.Settings().setBool("motionBlur", true);
    MovingOccluder(r, GEOMETRY_FLAG_CAUSTIC_RECEIVER);
}

void Texture(MegaKernelRender &r) {
    std::shared_ptr<GraphMaterial> material = GraphMaterial::Create("wall");
    const auto &surface = material->CreateNode("standard_surface", "wall_surface");
    ASSERT_TRUE(surface);
    const auto &noise = material->CreateNode("cell_noise", "wall_noise");
    ASSERT_TRUE(noise) << "cell_noise is not registered";
    noise->SetValue("pattern", std::string{"worley1"}, false);
    noise->SetValue("tiling", 4.0f, false);
    surface->SetValue("base", 1.0f, false);
    surface->SetValue("specular", 0.0f, false);
    surface->Connect("base_color", "wall_noise", "out");
    material->SetRoot("wall_surface");
    {
        auto guard = r.GetScene().BeginEditing();
        r.GetScene().AddMaterial(std::move(material));
    }
    r.AddClosedBox("wall", {}, GEOMETRY_FLAG_CAUSTIC_RECEIVER);
    r.AddRectLight("lamp", float3{0.0f, 0.95f, 0.0f}, float3{0.0f, -1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f}, 0.8f,
                   0.8f, float3{6.0f}, true);
    r.SetCamera(float3{0.0f, 0.0f, -0.9f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.5f);
}

const std::vector<Scene> &Scenes() {
    static const std::vector<Scene> scenes{
        {"CornellBox", Box},
        {"Glass", Glass, 6, true},
        {"MeshMedium", MeshMedium, 4},
        {"ConstantDensityBox", ConstantBox, 4},
        {"VDBMedium", VDBMedium, 4},
        {"Subsurface", Subsurface, 6},
        {"Splats", Splats},
        {"ThinLensDoF", ThinLens, 6},
        {"ThinLensDoFDiffuseBall", ThinLensDiffuse, 6},
        {"LensCamera", LensCamera},
        {"MotionBlur", MotionBlur, 2},
        {"Textures", Texture},
    };
    return scenes;
}

// ---- integrators ----

enum class Kind { Wavefront, Separable, GICaching };

struct Subject {
    std::string name;
    Kind kind;
    // For the separable integrator: the "PhotonMapper" value, and for the
    // Markov-chain mappers a factory of smaller chains than the defaults
    // (whose bootstrap alone traces 2^26 paths), with the type the setting
    // must have made.
    std::string mapper = {};
    SeparableIntegrator::PhotonMapperFactory small = {};
};

const std::vector<Subject> &Subjects() {
    static const std::vector<Subject> subjects{
        {"Wavefront", Kind::Wavefront},
        {"Separable_H2D", Kind::Separable, "H2D"},
        {"Separable_Guided", Kind::Separable, "Guided"},
        {"Separable_GuidedMCMC", Kind::Separable, "GuidedMCMC",
         [](compute::Device &device) -> std::unique_ptr<PhotonMapper> {
             const auto chains = static_cast<uint32_t>(DividedSamples(1 << 18));
             return GuidedMCMCPhotonMapper::Create(device, GuidedMCMCPhotonMapper::Sizes{chains, 16u, 1u << 20});
         }},
        {"Separable_MCMC", Kind::Separable, "MCMC",
         [](compute::Device &device) -> std::unique_ptr<PhotonMapper> {
             const auto chains = static_cast<uint32_t>(DividedSamples(8192));
             return MCMCPhotonMapper::Create(device, MCMCPhotonMapper::Sizes{chains, 64u, 1u << 20, 32u});
         }},
        {"Separable_OBB", Kind::Separable, "OBB"},
        {"Separable_VMF", Kind::Separable, "VMF"},
        {"GICaching", Kind::GICaching},
    };
    return subjects;
}

// ---- rendering ----

using Image = std::vector<float4>;

// The per-pass images of `passes` passes of an integrator whose samples
// weigh the same: the differences of successive means, scaled back to sums.
std::vector<Image> RenderPasses(MegaKernelRender &r, uint32_t side, uint32_t passes) {
    std::vector<Image> out;
    if (!r.Render(side, side, 1)) return out;
    Image previous = r.Download("beauty");
    out.push_back(previous);
    for (uint32_t k = 2; k <= passes; ++k) {
        r.core->Sample(1, passes);
        const Image now = r.Download("beauty");
        Image pass(now.size());
        for (size_t i = 0; i < now.size(); ++i)
            pass[i] = now[i] * static_cast<float>(k) - previous[i] * static_cast<float>(k - 1);
        out.push_back(pass);
        previous = now;
    }
    return out;
}

struct Estimate {
    double mean = 0.0, error = 0.0;
    size_t units = 0; // the number of units the error is estimated from
};

// Per block and channel, the mean over the units and its standard error.
std::vector<Estimate> BlockEstimates(const std::vector<Image> &units, uint32_t side) {
    std::vector<Estimate> out(kBlocks * 3);
    if (units.size() < 2) return out;
    const uint32_t block = side / kBlocksPerRow;
    for (uint32_t b = 0; b < kBlocks; ++b) {
        const uint32_t bx = b % kBlocksPerRow, by = b / kBlocksPerRow;
        for (int ch = 0; ch < 3; ++ch) {
            std::vector<double> v;
            for (const Image &image : units) {
                double s = 0.0;
                for (uint32_t y = 0; y < block; ++y)
                    for (uint32_t x = 0; x < block; ++x) s += image[(by * block + y) * side + bx * block + x][ch];
                v.push_back(s / (block * block));
            }
            Estimate &e = out[b * 3 + ch];
            e.units = v.size();
            for (double x : v) e.mean += x;
            e.mean /= static_cast<double>(v.size());
            double var = 0.0;
            for (double x : v) var += (x - e.mean) * (x - e.mean);
            e.error = std::sqrt(var / static_cast<double>(v.size() - 1) / static_cast<double>(v.size()));
        }
    }
    return out;
}

std::vector<Estimate> Reference(const Scene &scene, uint32_t side) {
    MegaKernelRender r{INTEGRATOR_MEGA_KERNEL};
    r.Settings().depth = scene.depth;
    scene.build(r);
    return BlockEstimates(RenderPasses(r, side, 64), side);
}

std::vector<Estimate> UnderTest(const Subject &subject, const Scene &scene) {
    switch (subject.kind) {
    case Kind::Wavefront: {
        MegaKernelRender r{INTEGRATOR_WAVEFRONT};
        r.Settings().depth = scene.depth;
        scene.build(r);
        return BlockEstimates(RenderPasses(r, kSide, 32), kSide);
    }
    case Kind::Separable: {
        SeparableIntegrator::OverridePhotonMapperFactory(subject.small);
        MegaKernelRender r{INTEGRATOR_SEPARABLE};
        SeparableIntegrator::OverridePhotonMapperFactory({});
        r.Settings().depth = scene.depth;
        r.Settings().setString("PhotonMapper", subject.mapper);
        // A sixteenth of the default photons: the cells' light, not their
        // caustics' sharpness, is what they compare. Under the path divisor
        // fewer still (and fewer chains above): the passes keep their count,
        // so the bound, from the spread between them, widens with the noise.
        r.Settings().setInt("photonsPerPass", DividedSamples(1 << 16));
        scene.build(r);
        const std::vector<Image> passes = RenderPasses(r, kSide, 32);
        // The setting reached the integrator: its mapper is the one named.
        const auto *separable = dynamic_cast<const SeparableIntegrator *>(r.core->GetIntegrator());
        EXPECT_NE(separable, nullptr);
        if (separable != nullptr && !subject.small) {
            const PhotonMapper &m = separable->Mapper();
            const bool right = subject.mapper == "H2D"      ? typeid(m) == typeid(H2DPhotonMapper)
                               : subject.mapper == "Guided" ? typeid(m) == typeid(GuidedPhotonMapper)
                               : subject.mapper == "OBB"    ? typeid(m) == typeid(OBBPhotonMapper)
                                                            : typeid(m) == typeid(vmfPhotonMapper);
            EXPECT_TRUE(right) << "\"PhotonMapper\" " << subject.mapper << " made " << typeid(m).name();
        }
        std::vector<Image> units;
        for (size_t k = 0; k + 1 < passes.size(); k += 2) {
            Image u(passes[k].size());
            for (size_t i = 0; i < u.size(); ++i) u[i] = (passes[k][i] + passes[k + 1][i]) * 0.5f;
            units.push_back(std::move(u));
        }
        return BlockEstimates(units, kSide);
    }
    case Kind::GICaching: {
        MegaKernelRender r{INTEGRATOR_GI_CACHING};
        r.Settings().depth = scene.depth;
        scene.build(r);
        EXPECT_NE(dynamic_cast<const AurenIntegrator *>(r.core->GetIntegrator()), nullptr);
        constexpr uint32_t kWarmUp = 200, kUnits = 24;
        if (!r.Render(kGICachingSide, kGICachingSide, 1)) return {};
        // Its samples weigh more as it learns: each pass's own image.
        std::vector<Image> all = PassImages(r, kWarmUp + kUnits);
        return BlockEstimates(std::vector<Image>(all.begin() + kWarmUp, all.end()), kGICachingSide);
    }
    }
    return {};
}

struct Cell {
    const Subject *subject;
    const Scene *scene;
};

std::vector<Cell> Cells() {
    std::vector<Cell> cells;
    for (const Subject &s : Subjects())
        for (const Scene &scene : Scenes()) cells.push_back({&s, &scene});
    return cells;
}

void PrintTo(const Cell &c, std::ostream *os) { *os << c.subject->name << " on " << c.scene->name; }

class AgreementMatrix : public ::testing::TestWithParam<Cell> {};

TEST_P(AgreementMatrix, BlocksAgreeWithTheMegaKernel) {
    const Subject &subject = *GetParam().subject;
    const Scene &scene = *GetParam().scene;
    // GI caching's cells cannot divide their passes (the cache needs its
    // warm-up to settle into the bound), and under the sanitizers each takes
    // 600 to 1,200 processor-seconds (the Cornell box's 890 s): there none
    // runs. Its code, and under the other scenes' features (media, lens
    // cameras, motion blur, points), runs under the sanitizers in its own
    // tests (AurenIntegratorTest's lamp under the ceiling,
    // MediaUnderEveryIntegrator, LensCamerasUnderEveryIntegrator,
    // PointFurnace).
    if (subject.kind == Kind::GICaching && PathDivisor() > 1)
        GTEST_SKIP() << "GI caching's agreement is measured in the checked build";
    const std::vector<Estimate> reference =
        Reference(scene, subject.kind == Kind::GICaching ? kGICachingSide : kSide);
    const std::vector<Estimate> other = UnderTest(subject, scene);
    ASSERT_EQ(other.size(), reference.size());
    const double bias = subject.kind == Kind::GICaching ? (scene.casters ? 0.25 : 0.10)
                        : subject.kind == Kind::Separable && scene.casters ? 0.05
                                                                           : 0.0;
    WorstBound worst;
    for (size_t k = 0; k < reference.size(); ++k) {
        const Estimate &a = reference[k], &b = other[k];
        // The errors come from few units (16 for the separable cells): the
        // bound is Student's t at Welch's degrees of freedom for a false
        // failure rate of 1e-6 a comparison, not a fixed count of standard
        // errors, which a cell of 12 comparisons would exceed by chance in
        // about one run in twenty. A floor keeps a noiseless block from
        // demanding bit equality.
        // The constant-density box's separable cells (one image whatever the
        // mapper: the scene has no caustic caster, so no photon is stored)
        // were measured against this model over 1,114 renders a side, seeds
        // of their own (707 in the checked build, 407 in the sanitized one,
        // which renders a seed bit for bit as the checked one does): a
        // pass's block mean is normal (excess kurtosis within 0.08), the
        // renders' means in blocks 0 and 1 spread by their standard error
        // within 3 % (in blocks 2 and 3 the sampler stratifies the passes:
        // a quarter to a third of it), and the statistic there spread 1.035
        // (the model 1.03) and passed 3 in 37 comparisons of 6,684 (the model
        // 34.4); the cells' worst blocks were at 0.20 of the bound at the
        // median, 0.54 at the 99th percentile and 0.71 at most. Independent
        // normal passes with the measured covariances fail such a cell in
        // 1.3e-5 of its runs: a comparison fails in 2.1e-6, not 1e-6, since
        // Welch's degrees of freedom come from the spreads the error does.
        const double va = a.error * a.error, vb = b.error * b.error;
        const double noise = WelchCritical(1e-6, va, a.units, vb, b.units) * std::sqrt(va + vb) + 1e-4 * std::abs(a.mean);
        const double allowed = noise + bias * std::abs(a.mean);
        const double d = std::abs(b.mean - a.mean);
        worst.Add(d, allowed);
        EXPECT_LE(d, allowed) << subject.name << " " << scene.name << " block " << k / 3 << " channel " << k % 3
                              << ": mega-kernel " << a.mean << " +- " << a.error << ", " << subject.name << " "
                              << b.mean << " +- " << b.error;
    }
    double ma = 0.0, mb = 0.0;
    for (size_t k = 0; k < reference.size(); ++k) ma += reference[k].mean, mb += other[k].mean;
    EXPECT_GT(ma, 0.0) << "the scene is lit";
    std::printf("cell %s/%s: image mean %.4f (mega-kernel %.4f), worst block at %.2f of its bound\n",
                subject.name.c_str(), scene.name.c_str(), mb / reference.size(), ma / reference.size(),
                worst.Ratio());
    worst.Report(subject.name + "/" + scene.name);
}

INSTANTIATE_TEST_SUITE_P(Cells, AgreementMatrix, ::testing::ValuesIn(Cells()), [](const auto &info) {
    return info.param.subject->name + "_" + info.param.scene->name;
});

} // namespace
} // namespace orvane::test
