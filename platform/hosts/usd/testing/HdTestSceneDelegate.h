/*
 * Keeps scene data in maps that a test fills through the setters and that prims read back through
 * the overridden HdSceneDelegate queries. A path or key that was not set gets a neutral answer,
 * such as an empty value, an identity matrix or a visible prim. The queries lock a shared mutex,
 * so several threads may ask at once, but the setters do not, so fill the delegate before such
 * threads start. Sampling queries report how many samples exist, which can be more than they
 * wrote. The delegate also records how transforms were sampled, for the test to check.
 */
#pragma once
// A scene delegate that answers from data a test gives it, per prim path
// and key, with time samples for transforms and primvars.

#include "hd/HdSceneDelegate.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace usdtest {

class HdTestSceneDelegate : public HdSceneDelegate {
public:
    using Samples = std::vector<std::pair<float, GfMatrix4d>>;
    using ValueSamples = std::vector<std::pair<float, VtValue>>;

    explicit HdTestSceneDelegate(HdRenderIndex *index, const SdfPath &id = SdfPath("/"))
        : HdSceneDelegate(index, id) {}

    // ---- filling ----
    void Set(const SdfPath &id, const TfToken &key, VtValue value) { values[id][key] = std::move(value); }
    void Set(const std::string &id, const std::string &key, VtValue value) {
        Set(SdfPath(id), TfToken(key), std::move(value));
    }
    // Removes the plain value alone. A descriptor, indices or time samples stored for the same key
    // stay in place.
    void Erase(const SdfPath &id, const TfToken &key) { values[id].erase(key); }
    void SetVisible(const SdfPath &id, bool visible) { visibility[id] = visible; }
    // One sample at time 0, or several.
    void SetTransform(const SdfPath &id, const GfMatrix4d &m) { transforms[id] = {{0.0f, m}}; }
    // Samples are kept in the order given and are not sorted. GetTransform answers with the first
    // one, and an empty list reads as identity.
    void SetTransformSamples(const SdfPath &id, Samples samples) { transforms[id] = std::move(samples); }
    // SamplePrimvar prefers these samples to the plain value, while Get does not see them. An
    // empty list still counts as set and makes SamplePrimvar return 0 even when a plain value
    // exists.
    void SetPrimvarSamples(const SdfPath &id, const TfToken &key, ValueSamples samples) {
        primvarSamples[id][key] = std::move(samples);
    }
    void SetMaterialId(const SdfPath &id, const SdfPath &material) { materials[id] = material; }
    // What GetMaterialResource answers for a material prim (any value, so
    // that tests can hand a wrong type too).
    void SetMaterialResource(const SdfPath &id, VtValue resource) { materialResources[id] = std::move(resource); }
    void SetMeshTopology(const SdfPath &id, HdMeshTopology topology) { topologies[id] = std::move(topology); }
    void SetBasisCurvesTopology(const SdfPath &id, HdBasisCurvesTopology topology) {
        curveTopologies[id] = std::move(topology);
    }
    // A primvar: its descriptor and value (and indices when indexed).
    void AddPrimvar(const SdfPath &id, const TfToken &name, HdInterpolation interpolation, VtValue value,
                    const TfToken &role = TfToken(), VtIntArray indices = {}) {
        // Each call appends a descriptor, so adding a name twice lists it twice while the second
        // value replaces the first.
        auto &list = descriptors[id];
        // The indexed flag must be worked out before the indices are moved away below. Indices 0,
        // 0, 1 over a value of two elements set it to true; with no indices it is false and none
        // are stored.
        list.push_back(HdPrimvarDescriptor{name, interpolation, role, !indices.empty()});
        values[id][name] = std::move(value);
        if (!indices.empty()) primvarIndices[id][name] = std::move(indices);
    }
    // Keyed by the instanced prim, whereas the instancer setters below are keyed by the
    // instancer's own path.
    void SetInstancer(const SdfPath &prim, const SdfPath &instancer) { instancerIds[prim] = instancer; }
    void SetInstancerPrototypes(const SdfPath &instancer, SdfPathVector prototypes) {
        prototypes_[instancer] = std::move(prototypes);
    }
    // Indices belong to the pair of instancer and prototype, so one instancer can hold a separate
    // list for each of its prototypes.
    void SetInstanceIndices(const SdfPath &instancer, const SdfPath &prototype, VtIntArray indices) {
        instanceIndices[{instancer, prototype}] = std::move(indices);
    }
    // For an instancer that does not move, give one sample at time 0.
    void SetInstancerTransformSamples(const SdfPath &instancer, Samples samples) {
        instancerTransforms[instancer] = std::move(samples);
    }
    // Light parameters have a map of their own: Get does not find them, and GetLightParamValue
    // does not find what Set stored. Camera parameters differ, since the base class reads them
    // through Get and they are therefore filled with Set.
    void SetLightParam(const SdfPath &id, const TfToken &key, VtValue value) {
        lightParams[id][key] = std::move(value);
    }
    void SetVolumeFields(const SdfPath &id, HdVolumeFieldDescriptorVector fields) { volumeFields[id] = std::move(fields); }
    void SetRenderBufferDescriptor(const SdfPath &id, HdRenderBufferDescriptor desc) { buffers[id] = desc; }

    // ---- answering ----
    VtValue Get(const SdfPath &id, const TfToken &key) override {
        std::lock_guard<std::mutex> lock(mutex);
        // Uses find at both levels, because operator[] would add an entry for each path or key
        // that was merely asked about.
        const auto prim = values.find(id);
        if (prim == values.end()) return VtValue();
        const auto it = prim->second.find(key);
        return it == prim->second.end() ? VtValue() : it->second;
    }
    bool GetVisible(const SdfPath &id) override {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = visibility.find(id);
        // Hidden requires an explicit false; a prim without an entry is visible.
        return it == visibility.end() || it->second;
    }
    GfMatrix4d GetTransform(const SdfPath &id) override {
        std::lock_guard<std::mutex> lock(mutex);
        return FirstOf(transforms, id);
    }
    size_t SampleTransform(const SdfPath &id, size_t maxSamples, float *times, GfMatrix4d *out) override {
        std::lock_guard<std::mutex> lock(mutex);
        // The overload with an interval forwards here, so a call to either one is counted once.
        ++transformSampleCalls;
        return Copy(transforms, id, maxSamples, times, out);
    }
    // Records the interval for the test but does not filter by it. With samples at -0.5, 0 and 0.5
    // and an interval of 0 to 0.25, all three are still returned.
    size_t SampleTransform(const SdfPath &id, float startTime, float endTime, size_t maxSamples, float *times,
                           GfMatrix4d *out) override {
        {
            // The lock must end with this block, because the overload called next takes the same
            // non-recursive mutex.
            std::lock_guard<std::mutex> lock(mutex);
            lastInterval[id] = {startTime, endTime};
        }
        return SampleTransform(id, maxSamples, times, out);
    }
    // Looks for time samples first and then falls back to the plain value as one sample at time 0.
    // Without either it returns 0, unlike the base class, which reports one sample holding an
    // empty value.
    size_t SamplePrimvar(const SdfPath &id, const TfToken &key, size_t maxSamples, float *times,
                         VtValue *out) override {
        // A unique_lock, so that it can be released before the fallback calls Get.
        std::unique_lock<std::mutex> lock(mutex);
        const auto prim = primvarSamples.find(id);
        if (prim != primvarSamples.end()) {
            const auto it = prim->second.find(key);
            if (it != prim->second.end()) {
                for (size_t i = 0; i < it->second.size() && i < maxSamples; ++i) {
                    times[i] = it->second[i].first;
                    out[i] = it->second[i].second;
                }
                // Returns the stored count and not the number written. With three samples and
                // maxSamples 2, two are written and 3 is returned, which tells the caller to ask
                // again with more room.
                return it->second.size();
            }
        }
        // Get locks the mutex itself and would deadlock if it were still held here.
        lock.unlock();
        const VtValue value = Get(id, key);
        if (value.IsEmpty()) return 0;
        if (maxSamples > 0) {
            times[0] = 0.0f;
            out[0] = value;
        }
        return 1;
    }
    // An empty path means that no material is bound.
    SdfPath GetMaterialId(const SdfPath &id) override {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = materials.find(id);
        return it == materials.end() ? SdfPath() : it->second;
    }
    VtValue GetMaterialResource(const SdfPath &id) override {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = materialResources.find(id);
        return it == materialResources.end() ? VtValue() : it->second;
    }
    HdMeshTopology GetMeshTopology(const SdfPath &id) override {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = topologies.find(id);
        return it == topologies.end() ? HdMeshTopology() : it->second;
    }
    HdBasisCurvesTopology GetBasisCurvesTopology(const SdfPath &id) override {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = curveTopologies.find(id);
        return it == curveTopologies.end() ? HdBasisCurvesTopology() : it->second;
    }
    // Descriptors are filtered by one interpolation, so a caller has to ask once per interpolation
    // to see them all. Within an answer they keep the order of the AddPrimvar calls.
    HdPrimvarDescriptorVector GetPrimvarDescriptors(const SdfPath &id, HdInterpolation interpolation) override {
        std::lock_guard<std::mutex> lock(mutex);
        HdPrimvarDescriptorVector out;
        const auto it = descriptors.find(id);
        if (it != descriptors.end())
            for (const HdPrimvarDescriptor &d : it->second)
                if (d.interpolation == interpolation) out.push_back(d);
        return out;
    }
    // Gives the value as stored, without expanding it by the indices; the caller applies them.
    VtValue GetIndexedPrimvar(const SdfPath &id, const TfToken &key, VtIntArray *outIndices) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (outIndices) {
                // Cleared before the lookup, so that a primvar without indices does not leave the
                // caller with those of an earlier query.
                outIndices->clear();
                const auto prim = primvarIndices.find(id);
                if (prim != primvarIndices.end()) {
                    const auto it = prim->second.find(key);
                    if (it != prim->second.end()) *outIndices = it->second;
                }
            }
        }
        // Outside the block above, since Get takes the lock again.
        return Get(id, key);
    }
    SdfPath GetInstancerId(const SdfPath &primId) override {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = instancerIds.find(primId);
        return it == instancerIds.end() ? SdfPath() : it->second;
    }
    GfMatrix4d GetInstancerTransform(const SdfPath &id) override {
        std::lock_guard<std::mutex> lock(mutex);
        return FirstOf(instancerTransforms, id);
    }
    // Answers as SampleTransform does but is not counted in transformSampleCalls.
    size_t SampleInstancerTransform(const SdfPath &id, size_t maxSamples, float *times, GfMatrix4d *out) override {
        std::lock_guard<std::mutex> lock(mutex);
        return Copy(instancerTransforms, id, maxSamples, times, out);
    }
    VtIntArray GetInstanceIndices(const SdfPath &instancer, const SdfPath &prototype) override {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = instanceIndices.find({instancer, prototype});
        return it == instanceIndices.end() ? VtIntArray() : it->second;
    }
    SdfPathVector GetInstancerPrototypes(const SdfPath &instancer) override {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = prototypes_.find(instancer);
        return it == prototypes_.end() ? SdfPathVector() : it->second;
    }
    VtValue GetLightParamValue(const SdfPath &id, const TfToken &key) override {
        std::lock_guard<std::mutex> lock(mutex);
        const auto prim = lightParams.find(id);
        if (prim == lightParams.end()) return VtValue();
        const auto it = prim->second.find(key);
        return it == prim->second.end() ? VtValue() : it->second;
    }
    HdVolumeFieldDescriptorVector GetVolumeFieldDescriptors(const SdfPath &id) override {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = volumeFields.find(id);
        return it == volumeFields.end() ? HdVolumeFieldDescriptorVector() : it->second;
    }
    HdRenderBufferDescriptor GetRenderBufferDescriptor(const SdfPath &id) override {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = buffers.find(id);
        return it == buffers.end() ? HdRenderBufferDescriptor() : it->second;
    }

    // What the prims asked.
    size_t transformSampleCalls = 0;
    // The latest interval asked for per prim; an earlier one is overwritten. It is public and read
    // without the mutex, so look at it after the sampling threads are done.
    std::map<SdfPath, std::pair<float, float>> lastInterval;

private:
    // Takes no lock, so the caller must hold the mutex. The first stored sample is used whatever
    // its time is: samples at -0.5 and 0 give the matrix of -0.5.
    static GfMatrix4d FirstOf(const std::map<SdfPath, Samples> &map, const SdfPath &id) {
        const auto it = map.find(id);
        return it == map.end() || it->second.empty() ? GfMatrix4d(1.0) : it->second.front().second;
    }
    // Also relies on the caller's lock. The arrays times and out need room for maxSamples entries,
    // and the return value may exceed that.
    static size_t Copy(const std::map<SdfPath, Samples> &map, const SdfPath &id, size_t maxSamples, float *times,
                       GfMatrix4d *out) {
        const auto it = map.find(id);
        // A missing or empty list becomes one identity sample at time 0, so the count is at least
        // 1 and agrees with what FirstOf answers.
        if (it == map.end() || it->second.empty()) {
            if (maxSamples > 0) {
                times[0] = 0.0f;
                out[0] = GfMatrix4d(1.0);
            }
            return 1;
        }
        // Stops at the shorter of the stored list and the caller's room; samples beyond maxSamples
        // are left out but still counted below.
        for (size_t i = 0; i < it->second.size() && i < maxSamples; ++i) {
            times[i] = it->second[i].first;
            out[i] = it->second[i].second;
        }
        return it->second.size();
    }

    // Not recursive. A query that calls another query has to release it first, as the sampling and
    // indexed primvar methods do.
    std::mutex mutex;
    // Filled by both Set and AddPrimvar, so either one replaces a value the other stored under the
    // same key.
    std::map<SdfPath, std::map<TfToken, VtValue>> values;
    std::map<SdfPath, bool> visibility;
    std::map<SdfPath, Samples> transforms;
    // Separate from values: a key can have an entry in both, and SamplePrimvar then uses this one.
    std::map<SdfPath, std::map<TfToken, ValueSamples>> primvarSamples;
    std::map<SdfPath, SdfPath> materials;
    std::map<SdfPath, VtValue> materialResources;
    std::map<SdfPath, HdMeshTopology> topologies;
    std::map<SdfPath, HdBasisCurvesTopology> curveTopologies;
    std::map<SdfPath, HdPrimvarDescriptorVector> descriptors;
    // Has an entry just for primvars added with a non-empty index array.
    std::map<SdfPath, std::map<TfToken, VtIntArray>> primvarIndices;
    std::map<SdfPath, SdfPath> instancerIds;
    std::map<SdfPath, SdfPathVector> prototypes_;
    std::map<std::pair<SdfPath, SdfPath>, VtIntArray> instanceIndices;
    std::map<SdfPath, Samples> instancerTransforms;
    std::map<SdfPath, std::map<TfToken, VtValue>> lightParams;
    std::map<SdfPath, HdVolumeFieldDescriptorVector> volumeFields;
    std::map<SdfPath, HdRenderBufferDescriptor> buffers;
};

} // namespace usdtest
