/*
 * Turns the scene's curve sets into device buffers, curve primitives and accel instances. The two
 * Rebuild functions pick the basis for Strand sets and call UploadCurves, which clears the old
 * tables, filters out unusable sets and runs CurveSetUpload on the rest in id order. For each set,
 * one of the Build...CurveArrays functions lays out points, segment starts and records on the
 * host, and Run uploads them, binds them and places the instances. The sets share a running
 * instance id and a growing record list, so their order fixes both numberings. The shared tables,
 * the bindless update and the accel builds follow once the last set is through.
 */
#include "RenderCore/Internal/DeviceBuild/CurveUpload.h"

#include "RenderCore/Internal/DeviceBuild/GeometryPrimvars.h"

#include "Internal/Logger.h"
#include "Internal/Utility/MurmurHash3.h"
#include "RenderCore/Internal/DeviceBuild/MeshResource.h"
#include "Scene/Curve.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/Primvar.h"
#include "Scene/Scene.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Curve.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>

namespace orvane {

using compute::AccelBuildRequest;
using compute::AccelMotionOption;
using compute::AccelOption;
using compute::AccelUsageHint;
using compute::BindlessArray;
using compute::Buffer;
using compute::CurveBasis;
using compute::float2;
using compute::float3;
using compute::float4;
using compute::float4x4;
using compute::uint2;

namespace {

uint16_t Half(float f) noexcept { return compute::float_to_half_bits(f); }

// The callers divide only when the span is above zero, so 0 / 0 does not get here; std::clamp
// would pass a NaN through.
float Clamp01(float x) noexcept { return std::clamp(x, 0.0f, 1.0f); } // NaN handled by callers

// The strand's uv from a per-strand "uv" primvar of float2 values, else the
// centre of the uv square.
float2 StrandUv(const Curve &curve, uint32_t strand) {
    // Strand 3 needs 4 x 8 = 32 bytes of data. A primvar that is too short still serves the
    // strands it covers, and the later ones fall back to the centre.
    const auto it = curve.primvars.find("uv");
    if (it != curve.primvars.end() && it->second.dataType == PrimvarDataType::Float2 &&
        (uint64_t{strand} + 1u) * sizeof(float2) <= it->second.data.size())
        return it->second.Elements<float2>()[strand];
    return float2{0.5f, 0.5f};
}

// Neighbouring segments compute their common boundary from the same quotient, so end and next
// start round to the same half bits and leave no gap along the strand.
CurveSegmentRecord MakeRecord(float start, float end, uint32_t strand, float2 uv) {
    CurveSegmentRecord r;
    r.start = Half(start);
    r.end = Half(end);
    r.strand = strand;
    r.u = uv.x;
    r.v = uv.y;
    return r;
}

AccelOption CurveOption(bool motionKeys) {
    AccelOption option;
    option.hint = AccelUsageHint::FAST_TRACE;
    option.allow_compaction = false;
    option.allow_update = false;
    // Two keys sit at times 0 and 1 and match the two key frames stored one after another in the
    // point buffer; a count of 0 makes the primitive static.
    option.motion = AccelMotionOption{motionKeys ? 2u : 0u, 0.0f, 1.0f};
    return option;
}

// Hands out dense indices in the order names are first seen: with two sets known, a new name gets
// 2. The size has to be read before the insertion. The caller stores the index in the upper 16
// bits of the record flags.
uint32_t LightLinkSetOf(DeviceResource &resource, const std::string &name) {
    const auto it = resource.geometry.lightLinkSets.find(name);
    if (it != resource.geometry.lightLinkSets.end()) return it->second;
    const uint32_t next = static_cast<uint32_t>(resource.geometry.lightLinkSets.size());
    resource.geometry.lightLinkSets.emplace(name, next);
    return next;
}

// The sample at time 0, else the earliest one; the identity without samples.
float4x4 PlacementMatrix(const std::map<float, TransformMatrix> &samples) {
    if (samples.empty()) return compute::make_float4x4(1.0f);
    // The key must equal 0 exactly; samples at -0.5 and 0.5 give the one at -0.5, since the map is
    // ordered by time.
    const auto atZero = samples.find(0.0f);
    return (atZero != samples.end() ? atZero->second : samples.begin()->second).matrix;
}

// Why a curve set cannot be uploaded; empty when it can.
std::string CurveInputProblem(const Curve &curve) {
    if (curve.controlPoints.empty() || curve.strandSizes.empty()) return "it has no control points";
    // The type of the start value is the type of the sum, so it is added up in 64 bits.
    const uint64_t total = std::accumulate(curve.strandSizes.begin(), curve.strandSizes.end(), uint64_t{0});
    // The array builders walk the points by adding up strand sizes, so a larger sum would make
    // them read past the end of controlPoints.
    if (total != curve.controlPoints.size())
        return "its strand sizes add up to " + std::to_string(total) + " points, but it has " +
               std::to_string(curve.controlPoints.size());
    // One strand of two points is enough to pass; shorter strands beside it are left out later by
    // the builders. A Bezier set may pass and still give no segment, which Run checks for itself.
    if (std::none_of(curve.strandSizes.begin(), curve.strandSizes.end(), [](uint32_t c) { return c >= 2u; }))
        return "no strand has two or more points";
    return {};
}

// The end positions when there is one per control point; a host that gives
// another count is told once and the set is built without them.
bool UsableEndPositions(const Curve &curve) {
    // A set without end positions is simply static and gets no warning.
    if (curve.endPositions.empty()) return false;
    if (curve.endPositions.size() == curve.controlPoints.size()) return true;
    logger::warning("Curve '{}': {} end positions for {} control points; the end positions are ignored.", curve.id,
                    curve.endPositions.size(), curve.controlPoints.size());
    return false;
}

// The first key frame's points with x, y, z from the end positions.
float4 AtEnd(const Curve &curve, size_t i) {
    // An end position has no radius of its own, so w comes from the first key and the radius stays
    // constant over the shutter.
    const float3 p = curve.endPositions[i];
    return float4{p.x, p.y, p.z, curve.controlPoints[i].w};
}

// The arrays of a layout that keeps the points as they are (a second key
// frame of the end positions with `motionKeys`): `strand(out, s, first, m,
// uv)` writes the segment starts and records of strand s, of m points from
// point `first`.
template <typename PerStrand>
CurveDeviceArrays PointsAsGiven(const Curve &curve, bool motionKeys, PerStrand strand) {
    CurveDeviceArrays out;
    out.controlPoints = curve.controlPoints;
    // One zeroed record per point, so a segment's record can be written at the index of its first
    // point and points that start no segment keep zeros.
    out.records.resize(curve.controlPoints.size());
    size_t first = 0;
    for (uint32_t s = 0; s < curve.strandSizes.size(); ++s) {
        const uint32_t m = curve.strandSizes[s];
        // Called for empty and undrawable strands too: the callback counts the skipped ones, and
        // `first` must advance past their points to keep later strands aligned.
        strand(out, s, first, m, StrandUv(curve, s));
        first += m;
    }
    out.pointsPerKey = static_cast<uint32_t>(curve.controlPoints.size());
    if (motionKeys) {
        // Point i of the second key lands at pointsPerKey + i. Segment starts and records are not
        // repeated, as they index within one key.
        for (size_t i = 0; i < curve.controlPoints.size(); ++i) out.controlPoints.push_back(AtEnd(curve, i));
        out.keyframes = 2u;
    }
    return out;
}

// Needs m >= 2, since both ends read a neighbour. With x values 1, 2, 4 the output is 0, 1, 2, 4,
// 6. A uniform cubic B-spline segment starts at (a + 4b + c) / 6, and with a = 2b - c that is
// exactly b, so the curve begins at the first input point and, by symmetry, ends at the last.
template <typename PointOf>
void AppendExtendedStrand(std::vector<float4> &out, size_t first, uint32_t m, PointOf point) {
    const float4 p0 = point(first), p1 = point(first + 1u);
    const float4 q0 = point(first + m - 1u), q1 = point(first + m - 2u);
    // The radius is copied, not extrapolated: radii 0.1 and 0.3 would otherwise give -0.1.
    out.push_back(float4{2.0f * p0.x - p1.x, 2.0f * p0.y - p1.y, 2.0f * p0.z - p1.z, p0.w});
    for (uint32_t i = 0; i < m; ++i) out.push_back(point(first + i));
    out.push_back(float4{2.0f * q0.x - q1.x, 2.0f * q0.y - q1.y, 2.0f * q0.z - q1.z, q0.w});
}

// A curve set's primvars: constant, per instance, and of a value per strand.
void BindCurvePrimvars(GeometryBuildTarget &target, const Curve &curve, const std::unordered_set<std::string> &names,
                       uint32_t firstInstance, uint32_t endInstance) {
    const uint32_t strands = static_cast<uint32_t>(curve.strandSizes.size());
    BindGeometryPrimvars(target, curve, "curve", names, firstInstance, endInstance,
                         [&](const Primvar &primvar) -> std::optional<PrimvarLayout> {
                             // The buffer length comes from the strand count, not the point count;
                             // other varying types get no layout from this callback.
                             if (primvar.varyingType == PrimvarVaryingType::Uniform)
                                 return PrimvarLayout{PrimvarVaryingType::Uniform, strands};
                             return std::nullopt;
                         });
}

// Builds and uploads one curve set; true when it was placed.
class CurveSetUpload {
public:
    // `strandBasis`: the primitive basis of sets of the Strand basis.
    CurveSetUpload(GeometryBuildTarget &target, CurveBasis strandBasis, std::vector<uint32_t> &instanceTable,
                   std::vector<CurveInstance> &records, uint32_t &next)
        : target{target}, strandBasis{strandBasis}, instanceTable{instanceTable}, records{records}, next{next} {}

    // The early returns come before anything is added to `records` or `next`, so a set given up
    // here uses no data index and no instance id, and the next set continues without a hole.
    void Run(const Curve &curve) {
        DeviceResource &r = target.resource;
        compute::Device &device = target.device;
        compute::Stream &stream = target.stream;
        BindlessArray &bindless = *r.geometry.geometryBindless;
        const std::string &id = curve.id;

        const bool motionBlur = target.options.motionBlur;
        if (!ChargeBuildBudget(target.budget, id, ApproximateCurveMemory(curve, motionBlur, 5.0),
                               BUILD_ASSET_KIND::GEOMETRY))
            return;
        // Mesh entities come first, then curve records: with 10 mesh entities the third placed set
        // gets 10 + 2 = 12. This relies on `records` growing by one at the end of the set's
        // upload.
        const uint32_t baseSlots = r.geometry.meshEntityCount;
        const uint32_t dataIdx = baseSlots + static_cast<uint32_t>(records.size());
        // The slot block of this data index has to fit while kPrimvarTopSlot slots stay free at
        // the end of the array.
        if (GeometryEntitySlot(dataIdx) + kGeometryEntitySlots + kPrimvarTopSlot > bindless.size()) {
            logger::error("Curve '{}' is not uploaded: the geometry bindless array has no slots left.", id);
            return;
        }

        std::unordered_set<std::string> names;
        for (const auto &[name, primvar] : curve.primvars) names.insert(name);

        const bool hasEnd = UsableEndPositions(curve);
        // End positions are used in one of two ways: as a second key frame when motion blur is on,
        // or as a raw buffer with the velocity flag when it is off.
        const bool motionKeys = motionBlur && hasEnd;
        const CurveBasis basis = curve.basis == Curve::Basis::Linear   ? CurveBasis::PIECEWISE_LINEAR
                                 : curve.basis == Curve::Basis::Bezier ? CurveBasis::BEZIER
                                                                       : strandBasis;
        CurveDeviceArrays arrays = basis == CurveBasis::PIECEWISE_LINEAR ? BuildLinearCurveArrays(curve, motionKeys)
                                   : basis == CurveBasis::BEZIER         ? BuildBezierCurveArrays(curve, motionKeys)
                                                                         : BuildCubicCurveArrays(curve, motionKeys);
        if (arrays.skippedStrands != 0u && basis == CurveBasis::BEZIER)
            logger::warning("Curve '{}': {} strands that are no whole number of Bezier segments are not drawn.", id,
                            arrays.skippedStrands);
        else if (arrays.skippedStrands != 0u)
            logger::warning("Curve '{}': {} strands of fewer than two points are not drawn.", id,
                            arrays.skippedStrands);
        // Bezier sets get here, for instance one whose strands have 3 points each:
        // CurveInputProblem accepts it, yet no whole segment comes out. Going on would create an
        // empty segment buffer.
        if (arrays.segmentStarts.empty()) {
            logger::warning("Curve '{}' is not uploaded: none of its strands can be drawn.", id);
            return;
        }

        CurveInstance record;
        record.dataIdx = dataIdx;
        record.idHash = MurmurHash3_x86_32(id.data(), static_cast<int>(id.size()), 0u);
        // The basis bits are the upload's alone.
        const uint32_t own = curve.GetFlags() & 0xFFFFu & ~uint32_t{CURVE_ATTRIBUTE_LINEAR | CURVE_ATTRIBUTE_BEZIER};
        // The low 16 bits hold the set's own flags, the high 16 the light-link index; index 3 adds
        // 0x30000.
        record.flags = own | (LightLinkSetOf(r, curve.auxiliaryName) << 16u);
        if (curve.basis == Curve::Basis::Linear) record.flags |= CURVE_ATTRIBUTE_LINEAR;
        if (curve.basis == Curve::Basis::Bezier) record.flags |= CURVE_ATTRIBUTE_BEZIER;
        // The basis chosen for Strand sets is not marked, so a Linear set in a linear rebuild
        // leaves curveBases unchanged.
        if (basis != strandBasis) r.geometry.curveBases.mark(basis);

        auto segments = std::make_shared<Buffer<uint32_t>>(device.create_buffer<uint32_t>(arrays.segmentStarts.size()));
        // The 16-byte records travel as float4 elements; the static_assert on CurveSegmentRecord
        // keeps the two sizes equal.
        auto segmentRecords = std::make_shared<Buffer<float4>>(device.create_buffer<float4>(arrays.records.size()));
        auto points = std::make_shared<Buffer<float4>>(device.create_buffer<float4>(arrays.controlPoints.size()));
        auto primitive = std::make_shared<compute::Curve>(
            device.create_curve(basis, *points, *segments, CurveOption(motionKeys)));
        if (motionKeys) record.flags |= CURVE_ATTRIBUTE_MOTION_KEYS;
        // Queued ahead of the primitive build below, which reads the points and segment starts.
        stream << segmentRecords->copy_from(arrays.records.data()) << points->copy_from(arrays.controlPoints.data())
               << segments->copy_from(arrays.segmentStarts.data());
        if (!motionKeys && hasEnd) {
            // One element per input point. For a cubic set these indices differ from those of the
            // control point buffer, which has two extra points per strand.
            auto ends = std::make_shared<Buffer<float3>>(device.create_buffer<float3>(curve.endPositions.size()));
            stream << ends->copy_from(curve.endPositions.data());
            record.flags |= CURVE_ATTRIBUTE_VELOCITY;
            bindless.emplace_on_update(CurveSlot(dataIdx, CURVE_SLOT_END_POSITIONS), *ends);
            r.geometry.curveVectors[id] = std::move(ends);
        }
        stream << primitive->build(AccelBuildRequest::FORCE_BUILD);
        // The copies read from `arrays`, which is local to this call, so they have to be finished
        // before it returns.
        stream.synchronize();

        record.materialIdx = MaterialIndexOf(r, curve.materialId);
        r.shading.materialUsage[record.materialIdx] |= 2u;

        bindless.emplace_on_update(CurveSlot(dataIdx, CURVE_SLOT_CONTROL_POINTS), *points);
        bindless.emplace_on_update(CurveSlot(dataIdx, CURVE_SLOT_SEGMENT_STARTS), *segments);
        bindless.emplace_on_update(CurveSlot(dataIdx, CURVE_SLOT_SEGMENT_RECORDS), *segmentRecords);
        if (curve.primvars.count("uv")) {
            // The strand's uv is already in the segment records through StrandUv, so it is not
            // bound a second time as a primvar.
            names.erase("uv");
            record.flags |= CURVE_ATTRIBUTE_UV;
        }

        // A set without instance transforms still gets one instance. The range from `next` to
        // `next + count` is the one the placement below hands out, so the primvars must be bound
        // before `next` moves.
        const uint32_t count = static_cast<uint32_t>(std::max<size_t>(1u, curve.instanceTransforms.size()));
        BindCurvePrimvars(target, curve, names, next, next + count);

        // Read before the push, so it is the index of this set's record and equals dataIdx -
        // baseSlots.
        const uint32_t position = static_cast<uint32_t>(records.size());
        records.push_back(record);
        // Stored before placing, while `next` is still the first id of the set.
        r.geometry.curveInstanceIds[id] = uint2{next, count};
        const uint8_t mask = curve.GetVisibilityMask();
        auto place = [&](const float4x4 &matrix) {
            // Ids follow the order of the instance transforms; the table maps each back to the
            // set's record, so many instances share one record and one primitive.
            const uint32_t instance = next++;
            if (instance < instanceTable.size()) instanceTable[instance] = position;
            AccelForInstance(r, device, instance).emplace_back(*primitive, matrix, mask, true, arrays.pointsPerKey);
        };
        // Motion transforms count only when there are no instance transforms, and then a single
        // sample places the set; the movement between samples is not carried over.
        if (curve.instanceTransforms.empty()) place(PlacementMatrix(curve.motionTransforms));
        else
            for (const TransformMatrix &t : curve.instanceTransforms) place(t.matrix);

        // The tables take ownership last, because the placement and the bindless calls above still
        // dereference these pointers.
        r.geometry.curves[id] = std::move(primitive);
        r.geometry.curveControlPoints[id] = std::move(points);
        r.geometry.curveSegments[id] = std::move(segments);
        r.geometry.curvePoints[id] = std::move(segmentRecords);
    }

private:
    // The references point at locals of UploadCurves, so the object must not outlive that call.
    GeometryBuildTarget &target;
    CurveBasis strandBasis;
    std::vector<uint32_t> &instanceTable;
    std::vector<CurveInstance> &records;
    // The next free global instance id, shared by the sets of one rebuild and advanced once per
    // placed instance.
    uint32_t &next;
};

// Has to run after the other geometry is placed: instance ids continue from TotalAccelInstances
// and data indices from meshEntityCount, and both are taken as final here.
void UploadCurves(GeometryBuildTarget &target, CurveBasis strandBasis) {
    DeviceResource &r = target.resource;
    compute::Device &device = target.device;
    if (!r.geometry.geometryBindless)
        r.geometry.geometryBindless =
            std::make_shared<BindlessArray>(device.create_bindless_array(target.options.geometrySlots));
    BindlessArray &bindless = *r.geometry.geometryBindless;

    // Entries of an earlier build are no longer addressed by any instance:
    // the geometry rebuild emptied the accels and replaced the bindless array.
    r.geometry.curves.clear();
    r.geometry.curvePoints.clear();
    r.geometry.curveVectors.clear();
    r.geometry.curveControlPoints.clear();
    r.geometry.curveSegments.clear();
    r.geometry.curveInstanceIds.clear();
    r.geometry.curveBases = compute::CurveBasisSet::make_none();

    std::vector<const Curve *> curves;
    target.scene.GetAllCurves(curves);
    std::erase(curves, nullptr);
    // With no curves the call ends after the clearing: the shared buffers are not replaced, and no
    // bindless update or accel build is issued from here.
    if (curves.empty()) return;
    // The order decides instance ids, record positions and which sets are charged to the budget
    // first, so sorting makes the result independent of the order in which the scene lists its
    // curves.
    std::sort(curves.begin(), curves.end(), [](const Curve *a, const Curve *b) { return a->id < b->id; });

    const uint32_t first = TotalAccelInstances(r);
    // The table is indexed by global instance id, so it also spans the instances before the
    // curves, whose entries stay 0. With 100 existing instances and two sets of 3 and 0
    // transforms, the size is 100 + 3 + 1 = 104, and the sets get ids 100 to 102 and 103.
    size_t tableSize = first;
    std::vector<const Curve *> usable;
    for (const Curve *curve : curves) {
        if (const std::string problem = CurveInputProblem(*curve); !problem.empty()) {
            logger::warning("Curve '{}' is not uploaded: {}.", curve->id, problem);
            continue;
        }
        usable.push_back(curve);
        tableSize += std::max<size_t>(1u, curve->instanceTransforms.size());
    }

    // Sized for the usable sets; those that Run gives up leave unused zeros at the end. The
    // minimum of one avoids an empty buffer.
    std::vector<uint32_t> instanceTable(std::max<size_t>(1u, tableSize), 0u);
    std::vector<CurveInstance> records;
    uint32_t next = first;
    CurveSetUpload upload{target, strandBasis, instanceTable, records, next};
    for (const Curve *curve : usable) upload.Run(*curve);

    // When no set was placed, one default record keeps the buffer from being empty.
    const std::vector<CurveInstance> stored = records.empty() ? std::vector<CurveInstance>(1u) : records;
    r.geometry.curveInstances =
        std::make_shared<Buffer<CurveInstance>>(device.create_buffer<CurveInstance>(stored.size()));
    r.geometry.curveIndices = std::make_shared<Buffer<uint32_t>>(device.create_buffer<uint32_t>(instanceTable.size()));
    target.stream << r.geometry.curveInstances->copy_from(stored.data())
                  << r.geometry.curveIndices->copy_from(instanceTable.data());
    bindless.emplace_on_update(CurveInstancesSlot(bindless.size()), *r.geometry.curveInstances);
    bindless.emplace_on_update(CurveIndicesSlot(bindless.size()), *r.geometry.curveIndices);
    // The slots registered with emplace_on_update, here and in Run, take effect together in this
    // update, queued before the accel builds.
    target.stream << bindless.update();
    // Existing accels are rebuilt too, since curve instances may have been appended to them; null
    // entries are passed over.
    for (const auto &accel : r.geometry.accels)
        if (accel) target.stream << accel->build(AccelBuildRequest::FORCE_BUILD);
    target.stream.synchronize();
}

} // namespace

CurveDeviceArrays BuildCubicCurveArrays(const Curve &curve, bool motionKeys) {
    CurveDeviceArrays out;
    std::vector<float4> endKey;
    size_t first = 0;
    for (uint32_t s = 0; s < curve.strandSizes.size(); ++s) {
        const uint32_t m = curve.strandSizes[s];
        if (m < 2u) {
            // An empty strand has nothing to draw and is not counted as skipped.
            if (m == 1u) ++out.skippedStrands;
            first += m;
            continue;
        }
        // The strand's start among the extended points. It drifts from `first`, which counts input
        // points: after one strand of 4 points, `first` is 4 and this is 6.
        const uint32_t b = static_cast<uint32_t>(out.controlPoints.size());
        AppendExtendedStrand(out.controlPoints, first, m, [&](size_t i) { return curve.controlPoints[i]; });
        if (motionKeys) AppendExtendedStrand(endKey, first, m, [&](size_t i) { return AtEnd(curve, i); });
        const uint32_t n = m + 2u;
        const float2 uv = StrandUv(curve, s);
        // Keeps the records parallel to the control points; the new ones are zero, and the
        // strand's last three stay so.
        out.records.resize(out.controlPoints.size());
        const float span = static_cast<float>(n - 4u);
        // Gives n - 3 = m - 1 segments. For m = 4: n = 6, span = 2, and the records are (0, 0),
        // (0, 0.5), (0.5, 1), the first start being clamped up from -0.5.
        for (uint32_t j = 0; j + 3u < n; ++j) {
            out.segmentStarts.push_back(b + j);
            // A strand of one segment spans the whole parameter range.
            const float start = span > 0.0f ? Clamp01((static_cast<float>(j) - 1.0f) / span) : 0.0f;
            const float end = span > 0.0f ? Clamp01(static_cast<float>(j) / span) : 1.0f;
            out.records[b + j] = MakeRecord(start, end, s, uv);
        }
        first += m;
    }
    // Must be read before the second key is appended, or it would count both keys.
    out.pointsPerKey = static_cast<uint32_t>(out.controlPoints.size());
    if (motionKeys) {
        out.controlPoints.insert(out.controlPoints.end(), endKey.begin(), endKey.end());
        out.keyframes = 2u;
    }
    return out;
}

CurveDeviceArrays BuildLinearCurveArrays(const Curve &curve, bool motionKeys) {
    return PointsAsGiven(curve, motionKeys, [](CurveDeviceArrays &out, uint32_t s, size_t first, uint32_t m, float2 uv) {
        // A single point starts no segment but still gets its record, (0, 0), in the loop below.
        if (m == 1u) ++out.skippedStrands;
        const float span = static_cast<float>(m) - 1.0f;
        for (uint32_t i = 0; i < m; ++i) {
            // For m = 3 the three points hold (0, 0), (0, 0.5) and (0.5, 1).
            const float start = span > 0.0f ? Clamp01((static_cast<float>(i) - 1.0f) / span) : 0.0f;
            const float end = span > 0.0f ? Clamp01(static_cast<float>(i) / span) : 0.0f;
            out.records[first + i] = MakeRecord(start, end, s, uv);
            if (i + 1u < m) out.segmentStarts.push_back(static_cast<uint32_t>(first + i));
        }
    });
}

CurveDeviceArrays BuildBezierCurveArrays(const Curve &curve, bool motionKeys) {
    return PointsAsGiven(curve, motionKeys, [](CurveDeviceArrays &out, uint32_t s, size_t first, uint32_t m, float2 uv) {
        // Neighbouring segments share an end point, so 7 points give 2 segments, starting at
        // points 0 and 3, while 6 points give none. Testing m >= 4 first matters for an empty
        // strand: m - 1 would wrap to 4294967295, which is divisible by 3.
        const uint32_t segments = m >= 4u && (m - 1u) % 3u == 0u ? (m - 1u) / 3u : 0u;
        if (segments == 0u && m != 0u) ++out.skippedStrands;
        const float k = static_cast<float>(segments);
        for (uint32_t j = 0; j < segments; ++j) {
            out.segmentStarts.push_back(static_cast<uint32_t>(first + 3u * j));
            out.records[first + 3u * j] = MakeRecord(static_cast<float>(j) / k, static_cast<float>(j + 1u) / k, s, uv);
        }
    });
}

// Works from the host data alone, so a set can be refused before its arrays are built. One strand
// of 4 points without end positions or primvars has 3 segments and 6 extended points: 4 x 3 + 32 x
// 6 = 204 bytes, or 1020 with factor 5. The two extra points are counted for every basis, though
// linear and Bezier layouts add none.
uint64_t ApproximateCurveMemory(const Curve &curve, bool motionBlur, double factor) {
    uint64_t points = 0, extended = 0, segments = 0;
    for (const uint32_t c : curve.strandSizes) {
        points += c;
        if (c >= 1u) extended += uint64_t{c} + 2u;
        if (c >= 2u) segments += uint64_t{c} - 1u;
    }
    const bool hasEnd = !curve.endPositions.empty();
    uint64_t bytes = 4u * segments + (motionBlur && hasEnd ? 64u : 32u) * extended;
    if (!motionBlur && hasEnd) bytes += 12u * points;
    for (const auto &[name, primvar] : curve.primvars) bytes += primvar.data.size();
    return static_cast<uint64_t>(static_cast<double>(bytes) * factor);
}

void RebuildCubicCurves(GeometryBuildTarget &target) {
    // On "dx" the call returns before UploadCurves, so the curve tables and bindless slots are
    // left untouched.
    if (target.device.backend_name() == "dx") return;
    UploadCurves(target, CurveBasis::CUBIC_BSPLINE);
}

// Strand and Linear sets share one basis here, so Bezier is the only basis that can end up marked
// in curveBases.
void RebuildLinearCurves(GeometryBuildTarget &target) { UploadCurves(target, CurveBasis::PIECEWISE_LINEAR); }

} // namespace orvane
