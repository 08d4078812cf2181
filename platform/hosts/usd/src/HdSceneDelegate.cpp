// The neutral answers of the base scene delegate.
#include "hd/HdSceneDelegate.h"

HdSceneDelegate::~HdSceneDelegate() = default;
VtValue HdSceneDelegate::Get(const SdfPath &, const TfToken &) { return VtValue(); }
// A prim counts as visible until a derived delegate says otherwise, so a delegate without
// visibility data hides nothing.
bool HdSceneDelegate::GetVisible(const SdfPath &) { return true; }
GfMatrix4d HdSceneDelegate::GetTransform(const SdfPath &) { return GfMatrix4d(1.0); }
// Gives one sample at time 0, taken through the virtual GetTransform, so a delegate that overrides
// just that method is sampled correctly here too. The result counts the samples that exist, not
// those written: with maxSamples 0 nothing is stored, the pointers are not touched and the answer
// is still 1.
size_t HdSceneDelegate::SampleTransform(const SdfPath &id, size_t maxSamples, float *times, GfMatrix4d *values) {
    if (maxSamples > 0) {
        times[0] = 0.0f;
        values[0] = GetTransform(id);
    }
    return 1;
}
// The interval is ignored, because a single sample at time 0 holds for any shutter. The call goes
// on to the overload without an interval, so overriding that one changes both.
size_t HdSceneDelegate::SampleTransform(const SdfPath &id, float, float, size_t maxSamples, float *times,
                                        GfMatrix4d *values) {
    return SampleTransform(id, maxSamples, times, values);
}
// Wraps Get as one sample at time 0. The count is 1 even if Get has no value for the key; the
// sample is then an empty VtValue, which the caller has to test for.
size_t HdSceneDelegate::SamplePrimvar(const SdfPath &id, const TfToken &key, size_t maxSamples, float *times,
                                      VtValue *values) {
    if (maxSamples > 0) {
        times[0] = 0.0f;
        values[0] = Get(id, key);
    }
    return 1;
}
SdfPath HdSceneDelegate::GetMaterialId(const SdfPath &) { return SdfPath(); }
VtValue HdSceneDelegate::GetMaterialResource(const SdfPath &) { return VtValue(); }
HdMeshTopology HdSceneDelegate::GetMeshTopology(const SdfPath &) { return HdMeshTopology(); }
HdBasisCurvesTopology HdSceneDelegate::GetBasisCurvesTopology(const SdfPath &) { return HdBasisCurvesTopology(); }
HdPrimvarDescriptorVector HdSceneDelegate::GetPrimvarDescriptors(const SdfPath &, HdInterpolation) { return {}; }
// Cleared indices mean the primvar is not indexed. Clearing also keeps a caller that reuses one
// array from reading the indices of its previous query. outIndices may be null.
VtValue HdSceneDelegate::GetIndexedPrimvar(const SdfPath &id, const TfToken &key, VtIntArray *outIndices) {
    if (outIndices) outIndices->clear();
    return Get(id, key);
}
SdfPath HdSceneDelegate::GetInstancerId(const SdfPath &) { return SdfPath(); }
GfMatrix4d HdSceneDelegate::GetInstancerTransform(const SdfPath &) { return GfMatrix4d(1.0); }
size_t HdSceneDelegate::SampleInstancerTransform(const SdfPath &id, size_t maxSamples, float *times,
                                                 GfMatrix4d *values) {
    if (maxSamples > 0) {
        times[0] = 0.0f;
        values[0] = GetInstancerTransform(id);
    }
    return 1;
}
VtIntArray HdSceneDelegate::GetInstanceIndices(const SdfPath &, const SdfPath &) { return {}; }
SdfPathVector HdSceneDelegate::GetInstancerPrototypes(const SdfPath &) { return {}; }
VtValue HdSceneDelegate::GetLightParamValue(const SdfPath &, const TfToken &) { return VtValue(); }
// Camera parameters come through Get, so a delegate that overrides Get answers them as well; light
// parameters above have no such path and stay empty until overridden.
VtValue HdSceneDelegate::GetCameraParamValue(const SdfPath &id, const TfToken &key) { return Get(id, key); }
HdVolumeFieldDescriptorVector HdSceneDelegate::GetVolumeFieldDescriptors(const SdfPath &) { return {}; }
HdRenderBufferDescriptor HdSceneDelegate::GetRenderBufferDescriptor(const SdfPath &) { return {}; }
