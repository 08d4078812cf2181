/*
 * Picks one light per shading point by drawing many candidates and keeping one in proportion to
 * its estimated contribution. A build lets the base class fill the light table, then bounds the
 * finite lights, ranks them at each grid cell's centre and stores the leaders with an alias table.
 * During a pass the sampling methods read those tables and the visibility statistics; recorded
 * shadow results reach the statistics, and PostSampling merges them. The light table must hold its
 * finite lights first, below finiteLightCount, because the cell lists and the range of infinite
 * lights both rely on that split.
 */
#include "Integrator/Internal/LightSampler/LightRISSampler.h"
#include "Integrator/Internal/LightSampler/VisibilityRecordShare.h"
#include "Integrator/Internal/LightSampler/ResamplingTarget.h"

#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/Light.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace orvane {

using namespace compute;

namespace {

constexpr float kPi = compute::pi;
constexpr float kHalfPi = 1.5707964f;
// A degenerate scene box (a single point, a flat axis) is widened to this
// extent before anything divides by it or converts it to a cell.
constexpr float kMinSceneExtent = 1e-4f;
// Serves both as the loop count of the resampling and as the factor in its final density, so the
// two cannot drift apart.
constexpr uint32_t kRISCandidates = 32;
// Share of the uniform choice in the candidate mixture.
constexpr float kUniformShare = 0.25f;

float MaxComponent(const float3 &v) noexcept { return std::max({v.x, v.y, v.z}); }

// A zero, infinite or NaN length fails the test and gives the fallback, so a light with an
// unusable direction still gets a finite axis.
float3 NormalizeOr(const float3 &v, const float3 &fallback) noexcept {
    const float l = length(v);
    return l > 0.0f && std::isfinite(l) ? v / l : fallback;
}

} // namespace

// ---------------------------------------------------------------- bounds --

float LightRISSampler::CellSizeForDiagonal(float d) noexcept {
    if (!(d > kMinSceneExtent) || !std::isfinite(d)) d = std::isinf(d) ? 1e30f : kMinSceneExtent;
    // Doubling the logarithm before rounding gives two steps per decade. A diagonal of 200 gives
    // 200 / 64 = 3.125, twice its log10 is 0.99, which rounds to 1, so the edge is 10^0.5 = 3.16;
    // a diagonal of 100 gives 1.
    return std::pow(10.0f, std::round(2.0f * std::log10(d / 64.0f)) / 2.0f);
}

// Replaces the box by its circumscribed sphere, so the cone can be wider than the box but never
// cuts off a corner.
LightRISSampler::DirectionCone LightRISSampler::BoundSubtendedDirections(const box3f &box, const float3 &p) noexcept {
    const float r = length(box.upper - box.lower) * 0.5f;
    const float r2 = r * r;
    const float3 pc = (box.lower + box.upper) * 0.5f;
    const float3 v = pc - p;
    const float d2 = dot(v, v);
    DirectionCone cone;
    // Inside the sphere no cone bounds the box; cosine -1 stands for all directions and the axis
    // no longer matters.
    if (r2 > d2) {
        cone.w = float3{0.0f, 0.0f, 1.0f};
        cone.cosTheta = -1.0f;
        return cone;
    }
    cone.w = normalize(v);
    // The sine of the half-angle is r / d, hence this cosine: r = 3 and d = 5 give sqrt(1 - 9 /
    // 25) = 0.8. The max absorbs rounding when p lies on the sphere.
    cone.cosTheta = std::sqrt(std::max(0.0f, 1.0f - r2 / d2));
    return cone;
}

// Estimates power over squared distance, weakened by the smallest angle that any point of the
// light's box could have to its emission cone. The angles stay in cosine and sine form throughout,
// so no inverse trigonometry is needed.
float LightRISSampler::Importance(const LightBounds &bounds, const float3 &p) noexcept {
    const LightBounds &lb = bounds;
    if (lb.phi == 0.0f) return 0.001f;
    const float3 pc = (lb.b.lower + lb.b.upper) * 0.5f;
    const float3 v = p - pc;
    // The squared distance is floored by half the diagonal's length (not its
    // square): a loose floor that keeps nearby lights from dominating.
    const float d2 = std::max(dot(v, v), length(lb.b.upper - lb.b.lower) * 0.5f);
    float cw = dot(lb.w, normalize(v));
    // Folds the back hemisphere onto the front one, so a point straight behind a two-sided light
    // counts as straight ahead.
    if (lb.twoSided != 0u) cw = std::abs(cw);
    const float sw = std::sqrt(std::max(0.0f, 1.0f - cw * cw));
    const float cb = BoundSubtendedDirections(lb.b, p).cosTheta;
    const float sb = std::sqrt(std::max(0.0f, 1.0f - cb * cb));
    const float co = lb.cosTheta_o, so = std::sqrt(std::max(0.0f, 1.0f - co * co));
    // Angle between p and the emission cone, clamped at 0 ...
    float cx = 1.0f, sx = 0.0f;
    // Uses cos(a - b) = cos a cos b + sin a sin b. At 60 degrees from the axis with a 30 degree
    // cone, cx = 0.866 * 0.5 + 0.5 * 0.866 = 0.866, the remaining 30 degrees. Inside the cone the
    // angle stays 0.
    if (!(cw > co)) {
        cx = co * cw + so * sw;
        sx = co * sw - so * cw;
    }
    // ... minus the angle the light's box subtends.
    const float cp = cb < cx ? 1.0f : cx * cb + sx * sb;
    // Even the most favourable point of the box emits nothing toward p. A rectangle with a 90
    // degree limit, seen 120 degrees off its axis with a box of 10 degrees, leaves 110 degrees and
    // returns 0.
    if (cp <= lb.cosTheta_e) return 0.0f;
    return std::max(0.001f, lb.phi * cp / d2);
}

// The power term uses the intensity and, where there is one, the area, but not the colour, so two
// lights that differ in colour alone rank equally. Types without a branch here keep the defaults
// of LightBounds.
LightBounds LightRISSampler::ComputeLightBounds(const Light &light, float sceneDiagonal) noexcept {
    LightBounds lb;
    const float a = light.size.x, bsize = light.size.y;
    const float3 P = light.position;
    auto setAngles = [&lb](float thetaO, float thetaE, uint32_t twoSided) {
        lb.theta_o = thetaO;
        lb.theta_e = thetaE;
        lb.cosTheta_o = std::cos(thetaO);
        lb.cosTheta_e = std::cos(thetaE);
        lb.twoSided = twoSided;
    };
    if (light.type == Light::POINT && a != 0.0f) { // sphere of radius a
        lb.b = box3f{P - float3{a, a, a}, P + float3{a, a, a}};
        lb.w = float3{0.0f, 0.0f, 1.0f};
        lb.phi = 4.0f * kPi * a * a * light.intensity;
        // An emission cone of pi contains every direction, so the angle in Importance is 0 from
        // everywhere and only power over distance counts.
        setAngles(kPi, kPi, 1u);
    } else if (light.type == Light::POINT) {
        // A light without extent gets a small cube, since Importance takes its distance floor from
        // the box: a diagonal of 100 gives a half-edge of 0.5 and a floor of 0.87.
        const float h = 0.005f * sceneDiagonal;
        lb.b = box3f{P - float3{h, h, h}, P + float3{h, h, h}};
        lb.w = NormalizeOr(light.dir, float3{0.0f, 0.0f, 1.0f});
        lb.phi = 4.0f * kPi * light.intensity;
        setAngles(0.0f, kPi, 1u);
    } else if (light.type == Light::RECT) {
        // The half-edges span the rectangle from its centre: size 4 by 2 gives vectors of length 2
        // across and 1 along up when up and dir are perpendicular unit vectors. Extending by all
        // four corners keeps the box right for a rotated light.
        const float3 t = 0.5f * a * cross(light.up, light.dir), v = 0.5f * bsize * light.up;
        lb.b = box3f{P};
        for (const float3 &c : {P + t + v, P + t - v, P - t + v, P - t - v}) lb.b.extend(c);
        lb.w = NormalizeOr(light.dir, float3{0.0f, 0.0f, 1.0f});
        lb.phi = a * bsize * light.intensity;
        setAngles(0.0f, kHalfPi, 0u);
    }
    return lb;
}

// ------------------------------------------------------------------ build --

void LightRISSampler::Build(compute::Device *device, const DeviceResource *resource) {
    // The base build has to come first: the tables below are made from the entries and
    // finiteLightCount it leaves.
    LightUniformSampler::Build(device, resource);
    const float3 lower = resource != nullptr ? resource->geometry.sceneLower : float3{0.0f, 0.0f, 0.0f};
    const float3 upper = resource != nullptr ? resource->geometry.sceneUpper : float3{0.0f, 0.0f, 0.0f};
    BuildRISTables(lower, upper);
}

void LightRISSampler::BuildFromLights(const std::vector<std::shared_ptr<Light>> &lights,
                                      const DeviceResource *resource, const float3 &sceneLower,
                                      const float3 &sceneUpper) {
    LightUniformSampler::BuildFromLights(lights, resource);
    BuildRISTables(sceneLower, sceneUpper);
}

void LightRISSampler::BuildRISTables(const float3 &lower, const float3 &upper) {
    const uint32_t P = finiteLightCount;
    // Infinite lights are chosen uniformly and need neither grid nor statistics, so a scene
    // without finite lights stops here.
    if (entries.empty() || P == 0u || P == 0xFFFFFFFFu) return;

    sceneBounds = box3f{lower, upper};
    float D = length(upper - lower);
    if (!(D > kMinSceneExtent)) D = kMinSceneExtent;
    if (!std::isfinite(D)) D = 1e30f; // an unbounded (or still empty) scene box
    sceneDiagonal = D;
    // The learned statistics start again from zero on every build.
    visibilityStats.Reset((lower + upper) * 0.5f, D, CellSizeForDiagonal(D));

    std::vector<LightBounds> bounds(P);
    // bounds[i] belongs to entries[i]; this shared index is what the cell lists store and what
    // sampling returns as lightIndex.
    for (uint32_t i = 0; i < P; ++i) bounds[i] = ComputeLightBounds(*entries[i].light, D);

    if (!buildCandidateGrid) return;
    // There are never more slots than lights, so each slot gets a distinct light: 2 lights give 2
    // slots, 10 lights give 4 and, on a 4x4x4 grid, 256 table entries.
    const uint32_t C = std::min(std::max(P, 1u), 4u), E = gridResolution;
    candidatesPerCell = C;
    std::vector<AliasEntry> tables(static_cast<size_t>(C) * E * E * E);
    // Once filled, this list also tells the light choice that a grid exists; while it is empty the
    // choice is purely uniform.
    cellLightIndices.assign(static_cast<size_t>(C) * E * E * E, 0u);
    const float3 delta = upper - lower;
    const float fe = static_cast<float>(E);
    for (uint32_t x = 0; x < E; ++x)
        for (uint32_t y = 0; y < E; ++y)
            for (uint32_t z = 0; z < E; ++z) {
                // Lights are ranked at the cell's centre only. One that matters elsewhere in the
                // cell may miss the list and is then reached through the uniform share.
                const float3 q = lower + float3{(static_cast<float>(x) + 0.5f) / fe * delta.x,
                                                (static_cast<float>(y) + 0.5f) / fe * delta.y,
                                                (static_cast<float>(z) + 0.5f) / fe * delta.z};
                // CandidateCell must number cells the same way, x fastest and z slowest, or a
                // point would read another cell's lights.
                const size_t c = x + E * (y + E * z);
                BuildCellCandidates(C, q, bounds, &cellLightIndices[c * C], &tables[c * C]);
            }
    cellAliasTables = compute::Buffer<AliasEntry>{tables.size()};
    std::copy(tables.begin(), tables.end(), cellAliasTables.data());
}

void LightRISSampler::BuildCellCandidates(uint32_t count, const float3 &p, const std::vector<LightBounds> &bounds,
                                          uint32_t *indices, AliasEntry *entries) const {
    std::vector<std::pair<uint32_t, float>> weighted(bounds.size());
    for (uint32_t i = 0; i < bounds.size(); ++i) {
        float w = Importance(bounds[i], p);
        // The floor also keeps the sum below above 0 and removes NaN before the sort, whose
        // comparison needs a consistent order.
        if (!(w > 0.001f)) w = 0.001f; // also a NaN from a point at a light's centre
        weighted[i] = {i, w};
    }
    // Stable, so lights of equal weight stay in index order and the same scene gives the same
    // lists on each build.
    std::stable_sort(weighted.begin(), weighted.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(weighted.size()));
    std::vector<float> weights(n);
    float sum = 0.0f;
    for (uint32_t k = 0; k < n; ++k) {
        indices[k] = weighted[k].first;
        weights[k] = weighted[k].second;
        sum += weights[k];
    }
    // Weights 6, 2, 1, 1 become 0.6, 0.2, 0.1, 0.1. Only the listed lights share this total; the
    // rest have table probability 0.
    for (float &w : weights) w /= sum;
    const AliasTable table{weights};
    std::copy(table.entries.begin(), table.entries.end(), entries);
}

// --------------------------------------------------------- light choice --

uint32_t LightRISSampler::CandidateCell(const float3 &p) const noexcept {
    const uint32_t E = gridResolution;
    const float fe = static_cast<float>(E);
    uint32_t g[3];
    for (int a = 0; a < 3; ++a) {
        const float lo = sceneBounds.lower[a], hi = sceneBounds.upper[a];
        const float extent = std::max(hi - lo, kMinSceneExtent);
        const float q = std::clamp(p[a], lo, std::max(hi, lo));
        const float f = (q - lo) / extent * fe;
        // NaN (a NaN position) falls to cell 0.
        g[a] = f >= 0.0f ? std::min(static_cast<uint32_t>(std::min(f, fe)), E - 1u) : 0u;
    }
    return g[0] + g[1] * E + g[2] * E * E;
}

float LightRISSampler::CandidateSelectionPdf(uint32_t lightIndex, const float3 &p) const noexcept {
    const uint32_t P = finiteLightCount;
    if (entries.empty() || P == 0u || P == 0xFFFFFFFFu || lightIndex >= P) return 0.0f;
    if (cellLightIndices.empty()) return 1.0f / static_cast<float>(P);
    const uint32_t C = candidatesPerCell, base = CandidateCell(p) * C;
    float tablePdf = 0.0f;
    for (uint32_t k = 0; k < C; ++k)
        if (cellLightIndices[base + k] == lightIndex) {
            tablePdf = cellAliasTables.read(base + k).entryPdf;
            break;
        }
    // With 10 lights, one with table probability 0.6 gets 0.75 * 0.6 + 0.25 / 10 = 0.475, and an
    // unlisted one 0.025. This has to match what SampleLightIndex writes.
    return (1.0f - kUniformShare) * tablePdf + kUniformShare / static_cast<float>(P);
}

// Needs at least one finite light. Both branches report the density of the whole mixture, not of
// the branch taken, because either could have returned the same light.
void LightRISSampler::SampleLightIndex(LightSample &sample, SamplerState &s, const float3 &p) const {
    const uint32_t P = finiteLightCount;
    const float invP = 1.0f / static_cast<float>(P);
    if (cellLightIndices.empty()) { // no candidate grid: uniform only
        // The product can round up to P for a number just below 1; the min keeps the index in the
        // table.
        sample.lightIndex = std::min(static_cast<uint32_t>(s.get1D() * static_cast<float>(P)), P - 1u);
        sample.selectionPdf = invP;
        return;
    }
    const uint32_t C = candidatesPerCell, cell = CandidateCell(p), base = cell * C;
    const float u = s.get1D();
    if (u < kUniformShare) {
        const float v = s.get1D();
        const uint32_t i = std::min(static_cast<uint32_t>(v * static_cast<float>(P)), P - 1u);
        float tablePdf = 0.0f;
        for (uint32_t k = 0; k < C; ++k)
            if (cellLightIndices[base + k] == i) {
                tablePdf = cellAliasTables.read(base + k).entryPdf;
                break;
            }
        sample.lightIndex = i;
        sample.selectionPdf = (1.0f - kUniformShare) * tablePdf + kUniformShare * invP;
        return;
    }
    // The entry's number first, then the alias decision's.
    const float v = s.get1D();
    const float w = s.get1D();
    uint32_t slot = 0;
    float pdf = 0.0f;
    CellTable(cell).Sample(float2{v, w}, slot, pdf);
    sample.selectionPdf = (1.0f - kUniformShare) * pdf + kUniformShare * invP;
    // slot is a position in the cell's list and must be mapped to a light index.
    sample.lightIndex = cellLightIndices[base + slot];
}

// ------------------------------------------------------------- sampling --

void LightRISSampler::SampleLightEmission(const DeviceResource *resource, LightSample &sample,
                                          const ShaderGlobals &globals, SamplerState &s1, SamplerState &s2) const {
    const uint32_t N = static_cast<uint32_t>(entries.size()), P = finiteLightCount;
    if (N == 0u) { // a scene without lights never samples one
        sample.pdf = 0.0f;
        sample.selectionPdf = 0.0f;
        sample.radiance = float3{0.0f, 0.0f, 0.0f};
        return;
    }
    if (P == 0u) {
        const float2 u2 = s1.get2D();
        const float u = s1.get1D();
        SampleInfiniteLightEmission(sample, globals, u, u2, s2);
        return;
    }
    // With finite lights only, every draw comes from s2 and s1 is not advanced.
    if (P == N) {
        RISSamplePositionalLightEmission(resource, sample, globals, s2);
        return;
    }
    if (s1.get1D() < 0.5f) {
        RISSamplePositionalLightEmission(resource, sample, globals, s2);
    } else {
        const float2 u2 = s2.get2D();
        const float u = s2.get1D();
        SampleInfiniteLightEmission(sample, globals, u, u2, s2);
    }
    // Accounts for the even choice between the two groups: one of two infinite lights ends at 0.5
    // * 0.5 = 0.25. A failed resampling stays at 0.
    sample.selectionPdf *= 0.5f;
}

void LightRISSampler::SampleInfiniteLightEmission(LightSample &sample, const ShaderGlobals &globals, float u,
                                                  const float2 &u2, SamplerState &s) const {
    const uint32_t N = static_cast<uint32_t>(entries.size()), P = finiteLightCount, I = N - P;
    sample.rayOffset = 0.0f;
    sample.pdf = 0.0f;
    sample.radiance = float3{0.0f, 0.0f, 0.0f};
    // Infinite lights occupy the entries from P to N - 1: with N = 5, P = 3 and u = 0.7 the index
    // is 3 + 1 = 4. The caller guarantees that there is at least one.
    sample.lightIndex = std::min(P + static_cast<uint32_t>(u * static_cast<float>(I)), N - 1u);
    sample.selectionPdf = 1.0f / static_cast<float>(I);
    const Entry &entry = entries[sample.lightIndex];
    SampleLightShape(entry, sample, globals, u2, s);
    EvaluateLightNodeEmission(entry, sample, globals);
}

void LightRISSampler::RISSamplePositionalLightEmission(const DeviceResource *, LightSample &out,
                                                       const ShaderGlobals &globals, SamplerState &s2) const {
    const float3 &p = globals.position;
    const float3 &ns = globals.normal;
    const float bare = BareReceiverTerm(ns);
    float weightSum = 0.0f, selectedTarget = 0.0f;
    bool selected = false;
    for (uint32_t n = 0; n < kRISCandidates; ++n) {
        LightSample c;
        SampleLightIndex(c, s2, p);
        c.rayOffset = 0.0f;
        c.pdf = 0.0f;
        c.radiance = float3{0.0f, 0.0f, 0.0f};
        if (c.selectionPdf > 0.0f && c.lightIndex < entries.size()) {
            const Entry &entry = entries[c.lightIndex];
            SampleLightShape(entry, c, globals, s2, s2);
            EvaluateLightNodeEmission(entry, c, globals);
        }
        // A rejected candidate still counts among the 32 in the final density; dropping it from
        // that count would bias the result. It skips the reservoir's draw, so the number of draws
        // varies.
        if (!(c.pdf > 0.0f)) continue;
        const float V = visibilityStats.Estimate(visibilityStats.SegmentKey(p, c.direction, c.distance));
        const float target = ResamplingCosine(ns, c.direction, bare) * MaxComponent(c.radiance) * V;
        float w = target / (c.pdf * c.selectionPdf);
        // A NaN or infinite weight (a degenerate sample) would poison the
        // whole reservoir; it gets no chance instead.
        if (!std::isfinite(w) || !(target >= 0.0f)) w = 0.0f;
        weightSum += w;
        const float r = s2.get1D();
        // Keeps the new candidate with probability w / weightSum, which leaves each one selected
        // in proportion to its weight at the end. The first positive weight always wins, since r
        // is below 1, and a weight of 0 never does.
        if (r * weightSum < w) {
            out = c;
            selectedTarget = target;
            selected = true;
        }
    }
    if (selected && weightSum > 0.0f && out.pdf > 0.0f) {
        // Dividing by pdf here makes the caller's product pdf * selectionPdf equal 32 * target /
        // weightSum. Target 2, sum 16 and pdf 0.5 give 8, and a product of 4; the value is a
        // density ratio and may exceed 1.
        out.selectionPdf = static_cast<float>(kRISCandidates) * selectedTarget / weightSum / out.pdf;
        return;
    }
    // No usable candidate: no sample.
    out.selectionPdf = 0.0f;
    out.pdf = 0.0f;
    out.radiance = float3{0.0f, 0.0f, 0.0f};
}

void LightRISSampler::PostSampling(uint32_t, compute::Stream *stream) { visibilityStats.MergePass(stream); }

void LightRISSampler::RecordSampleResult(const ShaderGlobals &globals, const LightSample &sample, float,
                                         SamplerState &sampler) const {
    const uint32_t P = finiteLightCount;
    if (entries.empty() || P == 0u || P == 0xFFFFFFFFu) return;
    if (!RecordsVisibilityOutcome(MaxComponent(sample.radiance), sampler.get1D())) return;
    const float3 &p = globals.position;
    // The key is formed as in the resampling loop, so an outcome lands where later estimates for
    // similar segments look it up.
    visibilityStats.Record(visibilityStats.SegmentKey(p, sample.direction, sample.distance), sample.pdf > 0.0f);
}

// Repeats the guard and the test of RecordSampleResult on a copy of the generator, so both reach
// the same answer while the caller's generator stays where it was. A change to either must be made
// in both.
bool LightRISSampler::KeepsSampleOutcome(const LightSample &sample, const SamplerState &sampler) const {
    SamplerState copy = sampler;
    const uint32_t P = finiteLightCount;
    if (entries.empty() || P == 0u || P == 0xFFFFFFFFu) return false;
    return RecordsVisibilityOutcome(MaxComponent(sample.radiance), copy.get1D());
}

uint2 LightRISSampler::VisibilityCounts(const float3 &a, const float3 &b) const noexcept {
    return visibilityStats.Counts(visibilityStats.PointsKey(a, b));
}

} // namespace orvane
