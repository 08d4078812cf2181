/*
 * Finds a prim's transform or primvar value at the shutter's opening and closing, and remembers
 * which prims to sample again when the render camera's shutter changes. Under a known shutter the
 * terminal scene index is asked first, except for computed primvars; where it gives no usable
 * value, samples are gathered through a callable and resampled. HdKsShutterState keeps the current
 * shutter and, for each recorded prim, the one it was sampled under, behind one mutex. MarkStale
 * compares the two and dirties the prims where they differ.
 */
#include "HdKsShutter.h"

#include "HdKsComputedPrimvars.h"

#include <pxr/imaging/hd/changeTracker.h>
#include <pxr/imaging/hd/primvarSchema.h>
#include <pxr/imaging/hd/primvarsSchema.h>
#include <pxr/imaging/hd/renderIndex.h>
#include <pxr/imaging/hd/sceneIndex.h>
#include <pxr/imaging/hd/timeSampleArray.h>
#include <pxr/imaging/hd/xformSchema.h>

#include <algorithm>
#include <type_traits>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// Turns raw samples into the two keys. Under a known shutter each end is interpolated between its
// neighbouring samples: with 0 at time -0.25 and 4 at 0.75, a shutter from 0 to 0.5 gives 1 and 3.
// The times must ascend for this.
template <class T>
HdKsShutterSamples<T> Resampled(size_t count, const float *times, const T *values, const HdKsShutter &shutter) {
    HdKsShutterSamples<T> keys;
    keys.count = count;
    if (count == 0) return keys;
    // Without an interval to resample at, the outermost samples stand for the two ends and their
    // times go unused.
    if (!shutter.known) {
        keys.open = values[0];
        keys.close = values[count - 1];
        keys.moving = count > 1;
        return keys;
    }
    keys.open = HdResampleRawTimeSamples(shutter.open, count, times, values);
    keys.moving = count > 1 && shutter.close > shutter.open;
    // An instantaneous shutter or a lone sample copies the opening value, so the two keys are
    // exactly equal.
    keys.close = keys.moving ? HdResampleRawTimeSamples(shutter.close, count, times, values) : keys.open;
    return keys;
}

// All the samples `sample` gives (room for two first, then for all of
// them, as Hydra's sample arrays grow), resampled at the shutter's ends.
template <class T, class Sample>
HdKsShutterSamples<T> Taken(const HdKsShutter &shutter, Sample &&sample) {
    std::vector<float> times(2);
    std::vector<T> values(2);
    size_t count = sample(times.size(), times.data(), values.data());
    // The callable returns how many samples exist, even beyond the room it was given. For 5
    // samples the first call reports 5 with at most 2 written, so both arrays grow to 5 and the
    // second call fills them.
    if (count > times.size()) {
        times.resize(count);
        values.resize(count);
        // The second call may report another number; the smaller one keeps the count within the
        // arrays.
        count = std::min(count, sample(count, times.data(), values.data()));
    }
    return Resampled(std::min(count, times.size()), times.data(), values.data(), shutter);
}

// The sampled data source of the prim in the render index's terminal
// scene index (the scene-index path's prims, and the legacy delegate's
// through Hydra's emulation): its transform, or a primvar's value.
HdSampledDataSourceHandle SourceOf(HdSceneDelegate *delegate, const SdfPath &id, const TfToken *primvar) {
    // A missing index, prim or schema member ends in a null handle, on which the callers turn to
    // the delegate's samples instead.
    const HdSceneIndexBaseRefPtr index = delegate->GetRenderIndex().GetTerminalSceneIndex();
    if (!index) return nullptr;
    const HdContainerDataSourceHandle prim = index->GetPrim(id).dataSource;
    if (!prim) return nullptr;
    if (!primvar) return HdXformSchema::GetFromParent(prim).GetMatrix();
    return HdPrimvarsSchema::GetFromParent(prim).GetPrimvar(*primvar).GetPrimvarValue();
}

// The value of the data source at the shutter's ends, as the scene
// evaluates it there (USD's own interpolation of what it authors).
template <class T>
HdKsShutterSamples<T> FromSource(const HdSampledDataSourceHandle &source, const HdKsShutter &shutter) {
    HdKsShutterSamples<T> keys;
    std::vector<HdSampledDataSource::Time> times;
    const float open = shutter.known ? shutter.open : 0.0f;
    const float close = shutter.known ? shutter.close : 0.0f;
    // False means the value is constant over the interval; one read at the opening then serves
    // both keys.
    const bool varying = source->GetContributingSampleTimesForInterval(open, close, &times);
    const VtValue first = source->GetValue(open);
    if (first.IsEmpty()) return keys;
    keys.count = varying ? std::max<size_t>(times.size(), 1) : 1;
    keys.moving = varying && close > open;
    const VtValue last = keys.moving ? source->GetValue(close) : first;
    if constexpr (std::is_same_v<T, VtValue>) {
        keys.open = first;
        keys.close = last;
    } else {
        // A value of another type counts as no samples, which sends the caller on to the delegate,
        // instead of reaching UncheckedGet, which does not test the type.
        if (!first.IsHolding<T>() || !last.IsHolding<T>()) return {};
        keys.open = first.UncheckedGet<T>();
        keys.close = last.UncheckedGet<T>();
    }
    return keys;
}

} // namespace

namespace HdKsShutterSampling {

// The Hydra of Houdini 21.0 samples over an interval it is given; the
// others over the scene delegate's own.
namespace {

// A prim's transform at the shutter's two ends: from its data source where
// the delegate has one, else from what `sample` (the delegate's sampling
// call) gives.
template <class Sample>
HdKsShutterSamples<GfMatrix4d> TransformSamples(HdSceneDelegate *delegate, const SdfPath &id,
                                                const HdKsShutter &shutter, Sample &&sample) {
    // With an unknown shutter FromSource would read time 0 alone and lose the motion, so the
    // delegate's first and last samples are used.
    if (shutter.known)
        if (const HdSampledDataSourceHandle source = SourceOf(delegate, id, nullptr)) {
            const HdKsShutterSamples<GfMatrix4d> keys = FromSource<GfMatrix4d>(source, shutter);
            if (keys.count > 0) return keys;
        }
    return Taken<GfMatrix4d>(shutter, sample);
}

} // namespace

HdKsShutterSamples<GfMatrix4d> Transform(HdSceneDelegate *delegate, const SdfPath &id, const HdKsShutter &shutter) {
    return TransformSamples(delegate, id, shutter, [&](size_t max, float *times, GfMatrix4d *values) {
#ifdef ORVANE_HOUDINI_21
        if (shutter.known) return delegate->SampleTransform(id, shutter.open, shutter.close, max, times, values);
#endif
        return delegate->SampleTransform(id, max, times, values);
    });
}

HdKsShutterSamples<GfMatrix4d> InstancerTransform(HdSceneDelegate *delegate, const SdfPath &id,
                                                  const HdKsShutter &shutter) {
    return TransformSamples(delegate, id, shutter, [&](size_t max, float *times, GfMatrix4d *values) {
#ifdef ORVANE_HOUDINI_21
        if (shutter.known)
            return delegate->SampleInstancerTransform(id, shutter.open, shutter.close, max, times, values);
#endif
        return delegate->SampleInstancerTransform(id, max, times, values);
    });
}

HdKsShutterSamples<VtValue> Primvar(HdSceneDelegate *delegate, const SdfPath &id, const TfToken &name,
                                    const HdKsShutter &shutter) {
    if (shutter.known)
        if (const HdSampledDataSourceHandle source = SourceOf(delegate, id, &name)) {
            const HdKsShutterSamples<VtValue> keys = FromSource<VtValue>(source, shutter);
            if (keys.count > 0) return keys;
        }
    return Taken<VtValue>(shutter, [&](size_t max, float *times, VtValue *values) {
#ifdef ORVANE_HOUDINI_21
        if (shutter.known) return delegate->SamplePrimvar(id, name, shutter.open, shutter.close, max, times, values);
#endif
        return delegate->SamplePrimvar(id, name, max, times, values);
    });
}

HdKsShutterSamples<VtValue> ComputedPrimvar(HdSceneDelegate *delegate, const SdfPath &id, const TfToken &name,
                                            const HdKsShutter &shutter) {
    if (!HdKsComputedPrimvars::Computed(delegate, id, name)) return Primvar(delegate, id, name, shutter);
    // Computed values bring their own sample times, so they pass through the same growing and
    // resampling as the delegate's samples.
    return Taken<VtValue>(shutter, [&](size_t max, float *times, VtValue *values) {
        return HdKsComputedPrimvars::Sample(delegate, id, name, max, times, values);
    });
}

HdKsShutterSamples<GfMatrix4d> AtShutter(size_t count, const float *times, const GfMatrix4d *values,
                                         const HdKsShutter &shutter) {
    return Resampled(count, times, values, shutter);
}

HdKsShutterSamples<VtValue> AtShutter(size_t count, const float *times, const VtValue *values,
                                      const HdKsShutter &shutter) {
    return Resampled(count, times, values, shutter);
}

} // namespace HdKsShutterSampling

HdKsShutter HdKsShutterState::Current() const {
    std::lock_guard<std::mutex> lock(mutex);
    return shutter;
}

// A switch to another camera counts as a change even when both shutters are equal. Two unknown
// shutters compare equal whatever their times.
bool HdKsShutterState::SetRenderCamera(const SdfPath &id, const HdKsShutter &cameraShutter) {
    std::lock_guard<std::mutex> lock(mutex);
    if (camera == id && shutter == cameraShutter) return false;
    camera = id;
    shutter = cameraShutter;
    return true;
}

void HdKsShutterState::CameraSynced(const SdfPath &id, const HdKsShutter &cameraShutter) {
    std::lock_guard<std::mutex> lock(mutex);
    if (camera == id) shutter = cameraShutter;
}

void HdKsShutterState::Sampled(const SdfPath &prim, PrimKind kind, const HdKsShutter &under, bool moving) {
    // Samples taken without a shutter may have missed motion within it.
    std::lock_guard<std::mutex> lock(mutex);
    // The latest report replaces any earlier one, so a prim has at most one record.
    if (moving || !under.known) taken[prim] = Taken{kind, under};
    else taken.erase(prim);
}

// Collects the stale prims first and marks them afterwards. A prim recorded under an unknown
// shutter is marked and counted once the camera gives 0 to 0.5; a second call before its sync
// finds the shutters equal and does not count it again.
size_t HdKsShutterState::MarkStale(HdRenderIndex &index) {
    std::vector<std::pair<SdfPath, PrimKind>> stale;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = taken.begin(); it != taken.end();) {
            const bool present = it->second.kind == PrimKind::Rprim ? index.HasRprim(it->first)
                                                                    : index.HasInstancer(it->first);
            if (!present) {
                // The erase hands back the next entry, so the loop must not advance again.
                it = taken.erase(it);
                continue;
            }
            // Marked once for each shutter: the sync it asks for records the
            // prim again.
            if (it->second.shutter != shutter) {
                stale.emplace_back(it->first, it->second.kind);
                it->second.shutter = shutter;
            }
            ++it;
        }
    }
    // The mutex is released by now, so the tracker is called on the copied list while other
    // threads can still report samples.
    HdChangeTracker &tracker = index.GetChangeTracker();
    for (const auto &[id, kind] : stale) {
        if (kind == PrimKind::Rprim)
            tracker.MarkRprimDirty(id, HdChangeTracker::DirtyTransform | HdChangeTracker::DirtyPoints |
                                           HdChangeTracker::DirtyPrimvar);
        else
            tracker.MarkInstancerDirty(id, HdChangeTracker::DirtyTransform | HdChangeTracker::DirtyPrimvar |
                                               HdChangeTracker::DirtyInstancer);
    }
    return stale.size();
}
