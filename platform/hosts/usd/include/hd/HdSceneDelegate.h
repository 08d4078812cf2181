#pragma once
// The prims' source of scene data. Every query has a neutral answer here;
// the fake's data-driven delegate (testing/) answers from what a test gave it.

#include "USD_API.h"
#include "gf/GfMatrix4d.h"
#include "hd/HdBasisCurvesTopology.h"
#include "hd/HdMeshTopology.h"
#include "hd/HdPrimvarDescriptor.h"
#include "hd/HdRenderBufferDescriptor.h"
#include "sdf/SdfPath.h"
#include "tf/TfToken.h"
#include "vt/VtValue.h"

#include <cstddef>

class HdRenderIndex;

struct HdVolumeFieldDescriptor {
    TfToken fieldName;
    TfToken fieldPrimType;
    SdfPath fieldId;
};
using HdVolumeFieldDescriptorVector = std::vector<HdVolumeFieldDescriptor>;

class USD_API HdSceneDelegate {
public:
    HdSceneDelegate(HdRenderIndex *index, const SdfPath &delegateId) : index(index), delegateId(delegateId) {}
    virtual ~HdSceneDelegate();

    HdRenderIndex &GetRenderIndex() { return *index; }
    const SdfPath &GetDelegateID() const { return delegateId; }

    virtual VtValue Get(const SdfPath &id, const TfToken &key);
    virtual bool GetVisible(const SdfPath &id);
    virtual GfMatrix4d GetTransform(const SdfPath &id);
    // Up to maxSamples samples of the transform over the delegate's own
    // shutter interval; returns how many there are (which may exceed
    // maxSamples: the caller asks again with more room).
    virtual size_t SampleTransform(const SdfPath &id, size_t maxSamples, float *times, GfMatrix4d *values);
    // The same over [startTime, endTime] (the Houdini 21.0 Hydra).
    virtual size_t SampleTransform(const SdfPath &id, float startTime, float endTime, size_t maxSamples,
                                   float *times, GfMatrix4d *values);
    virtual size_t SamplePrimvar(const SdfPath &id, const TfToken &key, size_t maxSamples, float *times,
                                 VtValue *values);
    virtual SdfPath GetMaterialId(const SdfPath &id);
    // The material prim's networks, an HdMaterialNetworkMap (empty here).
    virtual VtValue GetMaterialResource(const SdfPath &id);
    virtual HdMeshTopology GetMeshTopology(const SdfPath &id);
    virtual HdBasisCurvesTopology GetBasisCurvesTopology(const SdfPath &id);
    virtual HdPrimvarDescriptorVector GetPrimvarDescriptors(const SdfPath &id, HdInterpolation interpolation);
    virtual VtValue GetIndexedPrimvar(const SdfPath &id, const TfToken &key, VtIntArray *outIndices);
    virtual SdfPath GetInstancerId(const SdfPath &primId);
    virtual GfMatrix4d GetInstancerTransform(const SdfPath &instancerId);
    virtual size_t SampleInstancerTransform(const SdfPath &instancerId, size_t maxSamples, float *times,
                                            GfMatrix4d *values);
    virtual VtIntArray GetInstanceIndices(const SdfPath &instancerId, const SdfPath &prototypeId);
    virtual SdfPathVector GetInstancerPrototypes(const SdfPath &instancerId);
    virtual VtValue GetLightParamValue(const SdfPath &id, const TfToken &key);
    virtual VtValue GetCameraParamValue(const SdfPath &id, const TfToken &key);
    virtual HdVolumeFieldDescriptorVector GetVolumeFieldDescriptors(const SdfPath &volumeId);
    virtual HdRenderBufferDescriptor GetRenderBufferDescriptor(const SdfPath &id);

private:
    HdRenderIndex *index;
    SdfPath delegateId;
};
