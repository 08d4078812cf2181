#pragma once
// Render-level comparisons of two ways of rendering one scene (two
// integrators, two camera models, a component against its reference), and
// of a rendering against a known value: per block of pixels, the mean
// beauty of each of many short independent renders (each of its own seed,
// MegaKernelRender), or of the batches of one long render, and tests that two
// such series agree, or that a series meets a value, within a few standard
// errors of the means, the errors taken from the spread within the series. Many short renders rather than a few
// long ones: the spread is then well estimated, and 4 of its standard
// errors are seldom exceeded by chance over the blocks and channels of a
// test.
//
// The scene pieces below are those several render tests share: media (a box
// volume read from a NanoVDB grid, a mesh-bounded volume), a subsurface
// material, a surface out of view, which a render needs for its kernels to
// run, a lamp-lit box, a translation keyframe and a moving occluder.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/SamplingStats.h"
#include "Support/StatisticReport.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/GraphVolumeMaterial.h"
#include "Scene/VolumeAsset.h"
#include "Scene/VolumeBound.h"

#include <gtest/gtest.h>
#include <nanovdb/util/GridBuilder.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace orvane::test {

struct RenderSetup {
    INTEGRATOR_TYPE integrator = INTEGRATOR_MEGA_KERNEL;
    // Builds the scene, its camera and the settings it needs.
    std::function<void(MegaKernelRender &)> build;
    uint32_t side = 16;
    uint32_t samples = 2;
    // AOVs registered beside "beauty".
    std::vector<std::string> aovs;
    // Called after each render with the render and its index (checks of the
    // integrator's state).
    std::function<void(MegaKernelRender &, uint32_t)> inspect;
};

inline RenderSetup MakeSetup(INTEGRATOR_TYPE integrator, std::function<void(MegaKernelRender &)> build,
                             uint32_t side, uint32_t samples) {
    RenderSetup setup;
    setup.integrator = integrator;
    setup.build = std::move(build);
    setup.side = side;
    setup.samples = samples;
    return setup;
}

// `build`, each render it builds given the next seed from `first` on (moved
// by the seed sweep's offset, ShiftedSeed): a series that repeats its
// figures, each render still independent of the others (give two series
// far-apart firsts to keep them independent too). A render without it takes
// the running test's next seed (MegaKernelRender), which repeats as well.
inline std::function<void(MegaKernelRender &)> SeededRenders(int first,
                                                             std::function<void(MegaKernelRender &)> build) {
    return [seed = first, build = std::move(build)](MegaKernelRender &render) mutable {
        render.Settings().setInt("seed", static_cast<int>(ShiftedSeed(static_cast<uint32_t>(seed++))));
        build(render);
    };
}

// Per block (row-major blocks of block x block pixels), the mean beauty of
// each render; empty, with a test failure, when a render fails.
using BlockSeries = std::vector<std::vector<compute::float3>>;

// Appends to each block's series its mean in one side x side image.
inline void AppendBlockMeans(const std::vector<float4> &pixels, uint32_t side, uint32_t block, BlockSeries &blocks) {
    const uint32_t perRow = side / block;
    for (uint32_t b = 0; b < blocks.size(); ++b) {
        const uint32_t bx = b % perRow, by = b / perRow;
        float3 sum{0.0f};
        for (uint32_t y = 0; y < block; ++y)
            for (uint32_t x = 0; x < block; ++x) sum = sum + pixels[size_t{by * block + y} * side + bx * block + x].xyz();
        blocks[b].push_back(sum / static_cast<float>(block * block));
    }
}

inline BlockSeries RenderBlockSeries(const RenderSetup &setup, uint32_t block, uint32_t renders) {
    const uint32_t perRow = setup.side / block;
    BlockSeries blocks(size_t{perRow} * perRow);
    for (uint32_t r = 0; r < renders; ++r) {
        MegaKernelRender render{setup.integrator};
        setup.build(render);
        if (!render.Render(setup.side, setup.side, setup.samples, setup.aovs)) return {};
        if (setup.inspect) setup.inspect(render, r);
        AppendBlockMeans(render.Download("beauty"), setup.side, block, blocks);
    }
    return blocks;
}

// The image of each pass of a render continued pass by pass (the render
// has made its first pass; `passes` in all): per pixel, what the pass added
// to the accumulated beauty (the downloaded mean times the pixel weight)
// over what it added to the pixel weight, whatever weight the integrator
// gives each pass in its average (the GI-caching integrator's grow with the
// pass index); where the pass added no weight (a lens blocked its sample),
// the pixel's mean after it, which leaves the mean over the passes where it
// is. `each` (optional) is called with the pass index after each pass.
inline std::vector<std::vector<float4>> PassImages(MegaKernelRender &render, uint32_t passes,
                                                   const std::function<void(uint32_t)> &each = {}) {
    const compute::Buffer<float> &weights = *render.core->GetDeviceResource()->film.pixelWeights;
    std::vector<std::vector<float4>> images;
    std::vector<double> previousWeight;
    std::vector<std::array<double, 4>> previousSum;
    for (uint32_t k = 0; k < passes; ++k) {
        if (k > 0) {
            EXPECT_TRUE(render.core->Sample(1, passes));
        }
        if (each) each(k);
        const std::vector<float4> mean = render.Download("beauty");
        previousWeight.resize(mean.size(), 0.0);
        previousSum.resize(mean.size(), std::array<double, 4>{});
        std::vector<float4> pass(mean.size(), float4{0.0f});
        for (size_t i = 0; i < mean.size(); ++i) {
            const double w = weights.read(i), added = w - previousWeight[i];
            for (int c = 0; c < 4; ++c) {
                const double sum = double{mean[i][c]} * w;
                pass[i][c] = added > 0.0 ? static_cast<float>((sum - previousSum[i][c]) / added) : mean[i][c];
                previousSum[i][c] = sum;
            }
            previousWeight[i] = w;
        }
        images.push_back(std::move(pass));
    }
    return images;
}

// For an integrator whose renders repeat their numbers pass for pass (the
// GI-caching one): per block, one value per pass of one render of `passes`
// passes.
inline BlockSeries RenderPassSeries(const RenderSetup &setup, uint32_t block, uint32_t passes) {
    const uint32_t perRow = setup.side / block;
    BlockSeries blocks(size_t{perRow} * perRow);
    MegaKernelRender render{setup.integrator};
    setup.build(render);
    if (!render.Render(setup.side, setup.side, 1, setup.aovs)) return {};
    const auto inspect = [&](uint32_t k) {
        if (setup.inspect) setup.inspect(render, k);
    };
    for (const std::vector<float4> &pass : PassImages(render, passes, inspect))
        AppendBlockMeans(pass, setup.side, block, blocks);
    return blocks;
}

// One render continued batch after batch (setup.samples samples each): per
// block, one value per batch whose mean over the batches is the block's mean
// of the final image and whose spread is that of the mean. A pixel's value
// is a ratio of sums (its accumulated beauty over its pixel weights, which a
// camera's counted attempts can make differ from the sample count), so the
// block mean is the mean of the pixels' ratios R, not the batches' summed
// beauty over their summed weights (which weighs the pixels by their
// attempts); batch k contributes R + (S_k - R W_k) / mean W per pixel, S_k
// and W_k its beauty sum and weight, the linearised ratio's deviation. The
// batches of one render are independent also where only the pass index
// seeds a component's own draws (the area-ReSTIR camera's passes), which
// independent renders would repeat.
inline BlockSeries RenderBatchSeries(const RenderSetup &setup, uint32_t block, uint32_t batches) {
    const uint32_t perRow = setup.side / block;
    const size_t pixels = size_t{setup.side} * setup.side;
    BlockSeries blocks(size_t{perRow} * perRow, std::vector<compute::float3>(batches, float3{0.0f}));
    MegaKernelRender render{setup.integrator};
    setup.build(render);
    if (!render.Render(setup.side, setup.side, setup.samples, setup.aovs)) return {};
    const compute::Buffer<float> &weights = *render.core->GetDeviceResource()->film.pixelWeights;
    std::vector<float3> sums(pixels, float3{0.0f});
    std::vector<float> counted(pixels, 0.0f);
    std::vector<std::vector<float3>> batchSums(batches, std::vector<float3>(pixels));
    std::vector<std::vector<float>> batchWeights(batches, std::vector<float>(pixels));
    for (uint32_t k = 0; k < batches; ++k) {
        if (k > 0) {
            const uint32_t total = (k + 1) * setup.samples;
            EXPECT_TRUE(render.core->Sample(setup.samples, total));
            EXPECT_EQ(render.core->AccumulatedSamples(), total);
        }
        if (setup.inspect) setup.inspect(render, k);
        const std::vector<float4> beauty = render.Download("beauty");
        for (size_t i = 0; i < pixels; ++i) {
            const float w = weights.read(i);
            const float3 sum = beauty[i].xyz() * w;
            batchSums[k][i] = sum - sums[i];
            batchWeights[k][i] = w - counted[i];
            sums[i] = sum;
            counted[i] = w;
        }
    }
    const float share = 1.0f / static_cast<float>(block * block);
    for (size_t i = 0; i < pixels; ++i) {
        if (!(counted[i] > 0.0f)) continue;
        const float3 ratio = sums[i] / counted[i];
        const float meanWeight = counted[i] / static_cast<float>(batches);
        const size_t b = (i / setup.side / block) * perRow + (i % setup.side) / block;
        for (uint32_t k = 0; k < batches; ++k)
            blocks[b][k] = blocks[b][k] +
                           (ratio + (batchSums[k][i] - ratio * batchWeights[k][i]) / meanWeight) * share;
    }
    return blocks;
}

// The mean of one channel of one block's renders and the squared standard
// error of that mean.
struct BlockMean {
    double mean = 0.0;
    double variance = 0.0;
};

inline BlockMean MeanOf(const std::vector<compute::float3> &renders, int channel) {
    BlockMean m;
    const double n = static_cast<double>(renders.size());
    for (const compute::float3 &s : renders) m.mean += s[channel] / n;
    double spread = 0.0;
    for (const compute::float3 &s : renders) spread += (s[channel] - m.mean) * (s[channel] - m.mean);
    m.variance = n > 1.0 ? spread / (n - 1.0) / n : 0.0;
    return m;
}

// Every block and channel of `other` agrees with `reference`: the means
// differ by at most `sigmas(r, o, nr, no)` standard errors of their
// difference (r, o the two means, nr, no the series lengths), plus a floor
// of `floor` times the reference (a noiseless block, all zero or exact, must
// not demand bit equality).
template <typename Sigmas>
void ExpectBlockSeriesAgreeWithin(const BlockSeries &reference, const BlockSeries &other, const std::string &name,
                                  double floor, const Sigmas &sigmas) {
    ASSERT_EQ(reference.size(), other.size()) << name;
    ASSERT_FALSE(reference.empty()) << name;
    WorstBound worst;
    for (size_t b = 0; b < reference.size(); ++b)
        for (int ch = 0; ch < 3; ++ch) {
            const BlockMean r = MeanOf(reference[b], ch), o = MeanOf(other[b], ch);
            const double k = sigmas(r, o, reference[b].size(), other[b].size());
            const double error = std::sqrt(r.variance + o.variance) + floor * std::abs(r.mean);
            EXPECT_LE(std::abs(r.mean - o.mean), k * error)
                << name << " block " << b << " channel " << ch << ": " << r.mean << " against " << o.mean
                << " (bound " << k << " standard errors of " << std::sqrt(r.variance + o.variance) << ")";
            worst.Add(std::abs(r.mean - o.mean), k * error);
        }
    worst.Report(name);
}

inline void ExpectBlockSeriesAgree(const BlockSeries &reference, const BlockSeries &other, const std::string &name,
                                   double sigmas = 4.0, double floor = 1e-4) {
    ExpectBlockSeriesAgreeWithin(reference, other, name, floor,
                                 [sigmas](const BlockMean &, const BlockMean &, size_t, size_t) { return sigmas; });
}

// As ExpectBlockSeriesAgree, but each bound is the critical value of the
// difference's t statistic at two-sided false-failure probability `rate`:
// the standard errors are themselves estimated from the series, so with few
// batches a fixed number of them is exceeded by chance far more often than a
// normal tail says (4 of them, at 16 batches, about once in 1000 blocks).
// Degrees of freedom by Welch and Satterthwaite, for the unequal spreads of
// two cameras.
inline void ExpectBlockSeriesAgreeAtRate(const BlockSeries &reference, const BlockSeries &other,
                                         const std::string &name, double rate, double floor = 1e-4) {
    ExpectBlockSeriesAgreeWithin(reference, other, name, floor,
                                 [rate](const BlockMean &r, const BlockMean &o, size_t nr, size_t no) {
                                     return WelchCritical(rate, r.variance, nr, o.variance, no);
                                 });
}

// Block b of the series meets `value` in every channel: within `sigmas`
// standard errors plus `tolerance`.
inline void ExpectBlockNear(const BlockSeries &series, size_t b, float value, const std::string &name,
                            double tolerance = 1e-4, double rate = 1e-6) {
    ASSERT_LT(b, series.size()) << name;
    // The standard error comes from the series itself (a handful of
    // renders), so the bound is Student's t at its degrees of freedom, not a
    // normal multiple: 4 standard errors from 8 renders fail one block in
    // 200 by chance.
    const double sigmas = StudentCritical(rate, std::max(double(series[b].size()) - 1.0, 1.0));
    WorstBound worst;
    for (int ch = 0; ch < 3; ++ch) {
        const BlockMean m = MeanOf(series[b], ch);
        EXPECT_LE(std::abs(m.mean - value), sigmas * std::sqrt(m.variance) + tolerance)
            << name << " block " << b << " channel " << ch << ": " << m.mean << " for " << value << " +- "
            << std::sqrt(m.variance) << " (bound " << sigmas << " standard errors)";
        worst.Add(std::abs(m.mean - value), sigmas * std::sqrt(m.variance) + tolerance);
    }
    worst.Report(name + " block " + std::to_string(b));
}

// ---- scene pieces ----

// A volume material of the standard volume node: extinction `density` (the
// density grids and mesh-bounded volumes read density 1), albedo and
// Henyey-Greenstein g.
inline void AddVolumeMaterial(MegaKernelRender &render, const std::string &name, const float3 &albedo,
                              float density, float g = 0.0f) {
    std::shared_ptr<GraphVolumeMaterial> material = GraphVolumeMaterial::Create(name);
    const auto &node = material->CreateNode("standard_volume", name + "_volume");
    ASSERT_TRUE(node) << "standard_volume is not registered";
    node->SetValue("albedo", albedo, false);
    node->SetValue("density_scale", density, false);
    node->SetValue("phase", g, false);
    material->SetRoot(name + "_volume");
    auto guard = render.GetScene().BeginEditing();
    render.GetScene().AddVolumeMaterial(std::move(material));
}

// The box [lower, upper] of a NanoVDB grid of 8^3 voxels of
// `density(voxel)` stretched over it, the volume bound `name` of
// `material`.
inline void AddVolumeGrid(MegaKernelRender &render, const std::string &name, const float3 &lower,
                          const float3 &upper, const std::string &material,
                          const std::function<float(const nanovdb::Coord &)> &density) {
    nanovdb::GridBuilder<float> builder(0.0f);
    builder(density, nanovdb::CoordBBox(nanovdb::Coord(0, 0, 0), nanovdb::Coord(7, 7, 7)));
    auto handle = builder.getHandle<>();
    auto asset = std::make_shared<VolumeAsset>(name + "/density");
    asset->kind = VolumeAsset::NANOVDB_FLOAT;
    asset->boundsMin = float4{lower.x, lower.y, lower.z, 0.0f};
    asset->boundsMax = float4{upper.x, upper.y, upper.z, 0.0f};
    asset->data.assign(handle.data(), handle.data() + handle.size());
    auto bound = std::make_shared<VolumeBound>(name);
    bound->asset = name;
    bound->materialId = material;
    TransformMatrix identity;
    identity.matrix = compute::make_float4x4(1.0f);
    bound->motionTransforms.emplace(0.0f, identity);
    auto guard = render.GetScene().BeginEditing();
    render.GetScene().AddVolumeAsset(asset);
    render.GetScene().AddVolumeBound(bound);
}

// The box [lower, upper] of unit density (a constant NanoVDB grid) made of
// `material`.
inline void AddVolumeBox(MegaKernelRender &render, const std::string &name, const float3 &lower,
                         const float3 &upper, const std::string &material) {
    AddVolumeGrid(render, name, lower, upper, material, [](const nanovdb::Coord &) { return 1.0f; });
}

// A ball of `material` bounded by a closed mesh.
inline void AddMeshVolume(MegaKernelRender &render, const std::string &name, const float3 &centre, float radius,
                          const std::string &material) {
    render.AddSphere(name, centre, radius, material, 12, 24);
    auto guard = render.GetScene().BeginEditing();
    render.GetScene().GetMesh(name)->treatAsVolume = true;
}

// The box [lower, upper] of `material` bounded by a closed mesh (six
// quads, wound counter-clockwise seen from outside).
inline void AddMeshVolumeBox(MegaKernelRender &render, const std::string &name, const float3 &lower,
                             const float3 &upper, const std::string &material) {
    auto mesh = std::make_shared<Mesh>(name);
    for (int i = 0; i < 8; ++i)
        mesh->vertices.push_back(float3{i & 1 ? upper.x : lower.x, i & 2 ? upper.y : lower.y, i & 4 ? upper.z : lower.z});
    mesh->faceVertexIndices = {0, 2, 3, 1, 4, 5, 7, 6, 0, 1, 5, 4, 2, 6, 7, 3, 0, 4, 6, 2, 1, 3, 7, 5};
    mesh->faceVertexCounts.assign(6, 4u);
    mesh->leftHanded = false;
    mesh->materialId = material;
    mesh->treatAsVolume = true;
    auto guard = render.GetScene().BeginEditing();
    render.GetScene().AddMesh(std::move(mesh));
}

// A material of the standard surface whose light comes only from its
// subsurface walk: weight 1, black diffuse, no specular.
inline void AddSubsurfaceMaterial(MegaKernelRender &render, const std::string &name, const float3 &colour,
                                  const float3 &radius, float scale) {
    std::shared_ptr<GraphMaterial> material = GraphMaterial::Create(name);
    const auto &node = material->CreateNode("standard_surface", name + "_surface");
    ASSERT_TRUE(node) << "standard_surface is not registered";
    node->SetValue("base", 1.0f, false);
    node->SetValue("base_color", float3{0.0f}, false);
    node->SetValue("specular", 0.0f, false);
    node->SetValue("subsurface", 1.0f, false);
    node->SetValue("subsurface_color", colour, false);
    node->SetValue("subsurface_radius", radius, false);
    node->SetValue("subsurface_scale", scale, false);
    material->SetRoot(name + "_surface");
    auto guard = render.GetScene().BeginEditing();
    render.GetScene().AddMaterial(std::move(material));
}

// A black square far behind a camera on the -z side looking along +z, which
// no camera ray meets: the kernels run only over scenes with a surface.
inline void AddSurfaceOutOfView(MegaKernelRender &render) {
    render.AddMaterial("out_of_view", {float3{0.0f}, float3{0.0f}, 1.0f});
    render.AddSquareZ("out_of_view", -40.0f, 0.5f, float3{0.0f, 0.0f, -1.0f}, "out_of_view");
}

// A motion keyframe moving by x along the x axis.
inline TransformMatrix Translation(float x) {
    TransformMatrix m;
    m.matrix = compute::make_float4x4(1.0f);
    m.matrix[3] = float4{x, 0.0f, 0.0f, 1.0f};
    m.translation = float3{x, 0.0f, 0.0f};
    return m;
}

// The closed box [-1, 1]^3 of walls of albedo (0.6, 0.5, 0.4) (of
// `wallFlags`; standard surfaces, or lambert ones as the sample scene's)
// seen from inside, lit by a 0.8 x 0.8 lamp of radiance 6 just under the
// ceiling, facing down, which the camera sees.
inline void LampLitBox(MegaKernelRender &render, uint32_t wallFlags = 0, bool lambert = false) {
    const float3 albedo{0.6f, 0.5f, 0.4f};
    if (lambert) render.AddLambert("wall", albedo);
    else render.AddMaterial("wall", {albedo});
    render.AddClosedBox("wall", {}, wallFlags);
    render.AddRectLight("lamp", float3{0.0f, 0.95f, 0.0f}, float3{0.0f, -1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f}, 0.8f,
                        0.8f, float3{6.0f}, true);
    render.SetCamera(float3{0.0f, 0.0f, -0.9f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.5f);
}

// A black card between a small light and a lit floor (of `floorFlags`),
// moving across the light during the shutter: with motion blur on, its
// shadow is blurred along x.
inline void MovingOccluder(MegaKernelRender &render, uint32_t floorFlags = 0) {
    render.AddMaterial("floor", {float3{0.8f}});
    render.AddSquareZ("floor", 2.0f, 2.0f, float3{0.0f, 0.0f, -1.0f}, "floor", floorFlags);
    render.AddMaterial("card", {float3{0.0f}});
    render.AddSquareZ("card", 1.0f, 0.12f, float3{0.0f, 0.0f, -1.0f}, "card");
    {
        auto guard = render.GetScene().BeginEditing();
        auto card = render.GetScene().GetMesh("card");
        card->motionTransforms.emplace(0.0f, Translation(-0.3f));
        card->motionTransforms.emplace(1.0f, Translation(0.3f));
    }
    render.AddRectLight("lamp", float3{0.0f, 0.0f, 0.5f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.2f,
                        0.2f, float3{20.0f});
    render.SetCamera(float3{0.0f, 0.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 2.0f);
}

} // namespace orvane::test
