/*
 * Holds a Hydra instancer's placement data at the shutter's opening and closing and composes it
 * into one matrix per placement of a prototype. Sync reads the dirty data from the scene delegate
 * into `samples` and `instancerTransforms`; the transform getters then go through Compose, which
 * also multiplies in the placements of a parent instancer. CopyInstancePrimvars lists the
 * placements in the same order as Compose, so that value j belongs to matrix j. One mutex, shared
 * by all instancers and not recursive, guards the stored samples, so it must be released before a
 * parent is asked.
 */
#include "HdKsInstancer.h"

#include "HdKsPrimvarNames.h"
#include "HdKsPrimvars.h"
#include "HdKsRenderState.h"

#include "Internal/Logger.h"

#include <pxr/base/gf/quatd.h>
#include <pxr/base/gf/quath.h>
#include <pxr/base/gf/vec2f.h>
#include <pxr/base/gf/vec4f.h>
#include <pxr/imaging/hd/changeTracker.h>
#include <pxr/imaging/hd/renderIndex.h>
#include <pxr/imaging/hd/sceneDelegate.h>
#include <pxr/imaging/hd/tokens.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

using orvane::Primvar;
using orvane::PrimvarDataType;
using orvane::PrimvarVaryingType;

namespace {
// One for all instancers: Rprims of many prototypes ask at once.
std::mutex instancerMutex;

// Names of the data that place an instance. CopyInstancePrimvars skips them, so that they do not
// also arrive among the prototype's primvars.
const std::unordered_set<std::string> &NeverCopied() {
    static const std::unordered_set<std::string> names{
        "instanceTransform",         "instanceTranslations",       "instanceScales",
        "rotate",                    "scale",                      "translate",
        "hydra:instanceTransforms",  "hydra:instanceTranslations", "hydra:instanceRotations",
        "hydra:instanceScales",      HdInstancerTokens->instanceTranslations.GetString(),
        HdInstancerTokens->instanceScales.GetString()};
    return names;
}

// This test and the next two take the short name, the "hydra:" name and Hydra's own token alike;
// Sync chooses by them which array of the sample a primvar fills.
bool IsTranslate(const TfToken &n) {
    return n == "translate" || n == "hydra:instanceTranslations" || n == HdInstancerTokens->instanceTranslations;
}
bool IsRotate(const TfToken &n) {
    return n == "rotate" || n == "hydra:instanceRotations" || n == HdInstancerTokens->instanceRotations;
}
bool IsScale(const TfToken &n) {
    return n == "scale" || n == "hydra:instanceScales" || n == HdInstancerTokens->instanceScales;
}

GfMatrix4d Scale(const GfVec3f &s) {
    GfMatrix4d m(1.0);
    m[0][0] = s[0];
    m[1][1] = s[1];
    m[2][2] = s[2];
    return m;
}
GfMatrix4d Translate(const GfVec3f &t) {
    GfMatrix4d m(1.0);
    m.SetTranslate(GfVec3d(t));
    return m;
}

// An instance primvar of another value type than its name implies.
void WarnMismatch(const char *what, const TfToken &name, const VtValue &value) {
    orvane::logger::warning("HdOrvane: the instance {} \"{}\" holds {}; it is ignored", what, name.GetString(),
                            value.GetTypeName());
}
// The rotation of a unit quaternion, for row vectors.
GfMatrix4d Rotate(const GfQuatf &q) {
    const double w = q.GetReal(), x = q.GetImaginary()[0], y = q.GetImaginary()[1], z = q.GetImaginary()[2];
    // Dividing by the length lets a quaternion that is not quite of unit length, as rounding to
    // half precision leaves it, still give a pure rotation. A zero quaternion has no direction to
    // divide out and gives the identity.
    const double n = std::sqrt(w * w + x * x + y * y + z * z);
    GfMatrix4d m(1.0);
    if (n == 0.0) return m;
    const double a = w / n, b = x / n, c = y / n, d = z / n;
    // A quarter turn about z has a = d = 0.7071 and b = c = 0: the first row becomes (0, 1, 0), so
    // x goes to y. The transposed signs would turn the other way, as they belong to column
    // vectors.
    m[0][0] = 1 - 2 * (c * c + d * d);
    m[0][1] = 2 * (b * c + a * d);
    m[0][2] = 2 * (b * d - a * c);
    m[1][0] = 2 * (b * c - a * d);
    m[1][1] = 1 - 2 * (b * b + d * d);
    m[1][2] = 2 * (c * d + a * b);
    m[2][0] = 2 * (b * d + a * c);
    m[2][1] = 2 * (c * d - a * b);
    m[2][2] = 1 - 2 * (b * b + c * c);
    return m;
}

// Rotations of half, single or double precision, held in single; false
// when the value holds none of them.
bool ReadRotations(const VtValue &value, VtArray<GfQuatf> &rotations) {
    // Single precision needs no conversion, and assigning a VtArray shares its storage until one
    // side is changed.
    if (value.IsHolding<VtArray<GfQuatf>>()) {
        rotations = value.UncheckedGet<VtArray<GfQuatf>>();
        return true;
    }
    const auto convert = [&](const auto &array) {
        rotations.resize(array.size());
        for (size_t i = 0; i < array.size(); ++i) rotations[i] = GfQuatf(array[i]);
    };
    // A value of any other type returns false before `rotations` is touched.
    if (value.IsHolding<VtArray<GfQuath>>()) convert(value.UncheckedGet<VtArray<GfQuath>>());
    else if (value.IsHolding<VtArray<GfQuatd>>()) convert(value.UncheckedGet<VtArray<GfQuatd>>());
    else return false;
    return true;
}

// The per-instance values of `value` for the placements, placement j
// taking the value of instance order[j]; false when the value is no array of
// T.
template <class T>
bool CopyArray(const VtValue &value, PrimvarDataType type, const std::string &name, const std::vector<size_t> &order,
               std::map<std::string, Primvar> &primvars) {
    // No match is no error here: the caller tries one element type after another until one of them
    // returns true.
    if (!value.IsHolding<VtArray<T>>()) return false;
    const VtArray<T> &array = value.UncheckedGet<VtArray<T>>();
    Primvar primvar(PrimvarVaryingType::Instance, type, uint32_t(order.size()));
    // With order {2, 0} and values {a, b, c}, placement 0 gets c and placement 1 gets a. An
    // instance beyond the end of the array is skipped, and its element stays as the Primvar's
    // constructor left it.
    for (size_t j = 0; j < order.size(); ++j) {
        if (order[j] >= array.size()) continue;
        uint8_t *element = primvar.data.data() + j * primvar.ElementSize();
        // A vector of three goes through the packing helper; the other types are copied byte for
        // byte, so sizeof(T) must fit the element size of `type`.
        if constexpr (std::is_same_v<T, GfVec3f>) HdKsPrimvars::PackVec3Slots(array[order[j]].data(), element, 1);
        else std::memcpy(element, &array[order[j]], sizeof(T));
    }
    // A varying primvar of the mesh's own under that name stays; a constant
    // one gives way, as per-instance values override a prototype's constant,
    // and an earlier sync's instance values are replaced.
    auto [it, inserted] = primvars.emplace(name, Primvar());
    if (inserted || it->second.varyingType == PrimvarVaryingType::Constant ||
        it->second.varyingType == PrimvarVaryingType::Instance)
        it->second = std::move(primvar);
    // True also when a varying primvar kept its place: the value's type was recognized, and trying
    // further types would be pointless.
    return true;
}
} // namespace

HdKsInstancer::~HdKsInstancer() = default;

// Takes the mutex so that the teardown does not overlap another thread's locked use of instancer
// data.
void HdKsInstancer::Finalize(HdRenderParam *renderParam) {
    std::lock_guard<std::mutex> lock(instancerMutex);
    HdInstancer::Finalize(renderParam);
}

void HdKsInstancer::Sync(HdSceneDelegate *delegate, HdRenderParam *, HdDirtyBits *dirtyBits) {
    // Comes first because it brings the parent's id up to date, which Compose and
    // CopyInstancePrimvars rely on through GetParentId.
    _UpdateInstancer(delegate, dirtyBits);
    const HdDirtyBits bits = *dirtyBits;
    const bool transformDirty = HdChangeTracker::IsTransformDirty(bits, GetId());
    // With neither the transform nor a primvar dirty, the samples of the earlier sync stay in
    // force.
    if (!transformDirty && !HdChangeTracker::IsAnyPrimvarDirty(bits, GetId())) return;
    // Each sample at the shutter's opening (key 0) and closing (key 1; the
    // same when it does not move).
    const HdKsShutter shutter = state.shutter.Current();
    HdKsShutterSamples<GfMatrix4d> placement;
    if (transformDirty) {
        placement = HdKsShutterSampling::InstancerTransform(delegate, GetId(), shutter);
        // Without any time sample the delegate's plain transform stands for both ends of the
        // shutter.
        if (placement.count == 0) placement.open = placement.close = delegate->GetInstancerTransform(GetId());
    }
    // From here on members change that other threads read through Compose, so the lock lasts to
    // the end of the method, the sampling of the primvars included.
    std::lock_guard<std::mutex> lock(instancerMutex);
    if (transformDirty) {
        instancerTransforms[0] = placement.open;
        instancerTransforms[1] = placement.moving ? placement.close : placement.open;
        // `moving` outlives the sync and is edited name by name, since only dirty data is looked
        // at. If the translations move and a later sync finds just the transform dirty, their name
        // is still in the set and the instancer still counts as moving.
        if (placement.moving && placement.close != placement.open) moving.insert(HdTokens->transform);
        else moving.erase(HdTokens->transform);
    }
    for (const HdPrimvarDescriptor &d : delegate->GetPrimvarDescriptors(GetId(), HdInterpolationInstance)) {
        if (!HdChangeTracker::IsPrimvarDirty(bits, GetId(), d.name)) continue;
        const HdKsShutterSamples<VtValue> keys = HdKsShutterSampling::Primvar(delegate, GetId(), d.name, shutter);
        // Nothing sampled leaves the arrays of the earlier sync as they are.
        if (keys.count == 0) continue;
        if (keys.moving) moving.insert(d.name);
        else moving.erase(d.name);
        // A primvar that stands still fills both keys with its opening value; otherwise key 1
        // would keep a closing value from a time when it moved.
        const VtValue *values[2] = {&keys.open, keys.moving ? &keys.close : &keys.open};
        for (int key = 0; key < 2; ++key) {
            InstanceSample &sample = samples[float(key)];
            const VtValue &v = *values[key];
            // Both keys normally hold the same type, so warning at key 0 alone avoids saying the
            // same thing twice.
            const bool warn = key == 0;
            if (IsTranslate(d.name)) {
                if (v.IsHolding<VtArray<GfVec3f>>()) sample.translations = v.UncheckedGet<VtArray<GfVec3f>>();
                else if (warn) WarnMismatch("translation", d.name, v);
            } else if (IsRotate(d.name)) {
                if (!ReadRotations(v, sample.rotations) && warn) WarnMismatch("rotation", d.name, v);
            } else if (IsScale(d.name)) {
                if (v.IsHolding<VtArray<GfVec3f>>()) sample.scales = v.UncheckedGet<VtArray<GfVec3f>>();
                else if (warn) WarnMismatch("scale", d.name, v);
            } else if (d.name == "instanceTransform" || d.name == "hydra:instanceTransforms") {
                if (v.IsHolding<VtArray<GfMatrix4d>>()) sample.transforms = v.UncheckedGet<VtArray<GfMatrix4d>>();
            }
        }
    }
    // Reports the whole set, not just what this sync changed, together with the shutter that the
    // samples were taken for.
    state.shutter.Sampled(GetId(), HdKsShutterState::PrimKind::Instancer, shutter, !moving.empty());
}

const InstanceSample *HdKsInstancer::FindInstanceSample(float t) const {
    if (samples.empty()) return nullptr;
    const auto exact = samples.find(t);
    if (exact != samples.end()) return &exact->second;
    if (samples.size() == 1) return &samples.begin()->second;
    const auto after = samples.upper_bound(t);
    if (after == samples.end()) return &std::prev(after)->second;
    if (after == samples.begin()) return &after->second;
    const auto before = std::prev(after);
    return (t - before->first) <= (after->first - t) ? &before->second : &after->second;
}

// Gives the instances in the delegate's order without the negative indices: {4, -1, 1} becomes {4,
// 1}. Compose and CopyInstancePrimvars both take their order from here, which keeps matrices and
// primvar values in step.
std::vector<size_t> HdKsInstancer::InstancesOf(const SdfPath &prototype, const InstanceSample &sample) const {
    std::vector<size_t> instances;
    const VtIntArray indices = GetDelegate()->GetInstanceIndices(GetId(), prototype);
    for (int i : indices)
        if (i >= 0) instances.push_back(size_t(i));
    // Tests the delegate's own list, not the filtered one: a list of negative indices alone places
    // nothing, while an empty list stands for every matrix in `transforms`.
    if (indices.empty())
        for (size_t i = 0; i < sample.transforms.size(); ++i) instances.push_back(i);
    return instances;
}

VtArray<GfMatrix4d> HdKsInstancer::Compose(const SdfPath &prototype, bool end) {
    HdSceneDelegate *delegate = GetDelegate();
    VtArray<GfMatrix4d> result;
    {
        std::lock_guard<std::mutex> lock(instancerMutex);
        const InstanceSample *sample =
            end ? (samples.empty() ? nullptr : &samples.rbegin()->second) : FindInstanceSample(0.0f);
        // Without a sample there is nothing to place, and the array returned is empty.
        if (!sample) return result;
        const GfMatrix4d &instancer = instancerTransforms[end ? 1 : 0];
        for (size_t k : InstancesOf(prototype, *sample)) {
            // An index past one of the arrays takes the identity for it.
            GfMatrix4d m = k < sample->transforms.size() ? sample->transforms[k] : GfMatrix4d(1.0);
            // Vectors are rows, so the leftmost factor acts first: the instance's matrix, scale,
            // rotation, translation, then the instancer's transform. With scale 2 and translation
            // (5, 0, 0), the point (1, 0, 0) goes to (2, 0, 0) and on to (7, 0, 0); translating
            // first would give (12, 0, 0).
            if (k < sample->scales.size()) m = m * Scale(sample->scales[k]);
            if (k < sample->rotations.size()) m = m * Rotate(sample->rotations[k]);
            if (k < sample->translations.size()) m = m * Translate(sample->translations[k]);
            result.push_back(m * instancer);
        }
    }
    // Stands outside the locked block because the parent's call locks the same mutex, and a second
    // lock from this thread would hang.
    if (!GetParentId().IsEmpty()) {
        auto *parent = dynamic_cast<HdKsInstancer *>(delegate->GetRenderIndex().GetInstancer(GetParentId()));
        if (parent) {
            const VtArray<GfMatrix4d> outer = parent->GetInstanceTransforms(GetId());
            VtArray<GfMatrix4d> nested;
            // The parent's placements form the outer loop: with 3 instances here and 2 in the
            // parent, result 4 is instance 1 under parent placement 1. CopyInstancePrimvars
            // repeats its order in the same blocks. A parent without placements leaves none here.
            for (const GfMatrix4d &p : outer)
                for (const GfMatrix4d &m : result) nested.push_back(m * p);
            result = std::move(nested);
        }
    }
    return result;
}

VtArray<GfMatrix4d> HdKsInstancer::GetInstanceTransforms(const SdfPath &prototype) { return Compose(prototype, false); }

VtArray<GfMatrix4d> HdKsInstancer::GetEndInstanceTransforms(const SdfPath &prototype) {
    return Compose(prototype, true);
}

VtArray<GfMatrix4d> HdKsInstancer::GetPlacements(const SdfPath &prototype, const GfMatrix4d &prim) {
    VtArray<GfMatrix4d> placements = GetInstanceTransforms(prototype);
    // The prim's own transform stands on the left, so it acts before the instance's placement.
    for (GfMatrix4d &m : placements) m = prim * m;
    return placements;
}

void HdKsInstancer::CopyInstancePrimvars(const SdfPath &prototype, std::map<std::string, Primvar> &primvars) {
    HdSceneDelegate *delegate = GetDelegate();
    // The instance each placement of the prototype is, in placement order:
    // this instancer's instances, once for each instance of its parent.
    std::vector<size_t> order;
    size_t instances = 0;
    {
        std::lock_guard<std::mutex> lock(instancerMutex);
        const InstanceSample *sample = FindInstanceSample(0.0f);
        if (!sample) return;
        order = InstancesOf(prototype, *sample);
        // An instancer may fill only some of these arrays, so the longest tells how many instances
        // there are: 10 translations and no scales make 10. It serves to check the primvars'
        // lengths below.
        instances = std::max({sample->transforms.size(), sample->translations.size(), sample->rotations.size(),
                              sample->scales.size()});
    }
    if (!GetParentId().IsEmpty())
        if (auto *parent = dynamic_cast<HdKsInstancer *>(delegate->GetRenderIndex().GetInstancer(GetParentId()))) {
            // The parent's matrices are composed only to be counted. The first block is already in
            // place, so copying starts at 1: {4, 1} under two parent placements becomes {4, 1, 4,
            // 1}. No parent placement empties the order.
            const size_t outer = parent->GetInstanceTransforms(GetId()).size(), own = order.size();
            order.resize(own * outer);
            for (size_t p = 1; p < outer; ++p) std::copy_n(order.begin(), own, order.begin() + p * own);
        }
    for (const HdPrimvarDescriptor &d : delegate->GetPrimvarDescriptors(GetId(), HdInterpolationInstance)) {
        if (NeverCopied().count(d.name.GetString())) continue;
        // Under the name the prototypes' readers look it up; the hit's
        // texture coordinates and the shading normals are the prototypes'
        // own, per face corner.
        const std::string name = HdKsPrimvarNames::Stored(d.name.GetString());
        if (name == HdKsPrimvarNames::kHitUV || name == HdKsPrimvarNames::kNormal) {
            orvane::logger::warning("HdOrvane: the instance primvar \"{}\" of {} is not used: the hit's {} are its "
                                    "prototypes' own",
                                    d.name.GetString(), GetId().GetString(),
                                    name == HdKsPrimvarNames::kNormal ? "normals" : "texture coordinates");
            continue;
        }
        // Read once and not per shutter key, so one value per placement serves the whole shutter.
        const VtValue value = delegate->Get(GetId(), d.name);
        if (value.IsEmpty()) continue;
        const size_t count = HdKsPrimvars::ValueCount(value);
        // With no placement array there is no count to compare with, and CopyArray's own bounds
        // test deals with values that are too few.
        if (instances != 0 && count != instances) {
            orvane::logger::warning("HdOrvane: the instance primvar \"{}\" of {} holds {} values for {} instances; it "
                                    "is not used",
                                    d.name.GetString(), GetId().GetString(), count, instances);
            continue;
        }
        // The chain ends at the first type that fits; a value of none of the four leaves
        // `primvars` unchanged.
        CopyArray<float>(value, PrimvarDataType::Float, name, order, primvars) ||
            CopyArray<GfVec2f>(value, PrimvarDataType::Float2, name, order, primvars) ||
            CopyArray<GfVec3f>(value, PrimvarDataType::Float3, name, order, primvars) ||
            CopyArray<GfVec4f>(value, PrimvarDataType::Float4, name, order, primvars);
    }
}

SdfPath HdKsInstancer::GetPrototypeMaterialId(const SdfPath &prototype) {
    HdSceneDelegate *delegate = GetDelegate();
    const VtIntArray indices = delegate->GetInstanceIndices(GetId(), prototype);
    const SdfPathVector prototypes = delegate->GetInstancerPrototypes(GetId());
    if (!indices.empty() && indices[0] >= 0 && size_t(indices[0]) < prototypes.size())
        return delegate->GetMaterialId(prototypes[size_t(indices[0])]);
    // Reached when there is no index or the first one lies outside the list; the prototype's own
    // path is then asked for its material.
    return delegate->GetMaterialId(prototype);
}
