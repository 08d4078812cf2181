#include "HdKsCamera.h"

#include "HdKsConvert.h"
#include "HdKsRenderState.h"

#include "gf/GfRange1f.h"
#include "hd/HdSceneDelegate.h"
#include "hd/HdTokens.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"

#include <mutex>

using HdKsConvert::Or;

namespace {
// Transform sampling of all camera prims; never held with another lock.
std::mutex cameraSamplingMutex;

orvane::compute::float3 RowTimes(const GfMatrix4d &m, double x, double y, double z, double w) {
    const GfVec4d r = GfVec4d(x, y, z, w) * m;
    return {float(r[0]), float(r[1]), float(r[2])};
}
} // namespace

HdKsCamera::HdKsCamera(const SdfPath &id, orvane::Scene *scene) : HdCamera(id) {
    camera = std::make_shared<orvane::Camera>();
    camera->name = id.GetString();
    HdKsSceneLock lock;
    auto guard = scene->BeginEditing();
    scene->AddCamera(camera);
}

HdKsCamera::~HdKsCamera() = default;

void HdKsCamera::Sync(HdSceneDelegate *delegate, HdRenderParam *renderParam, HdDirtyBits *dirtyBits) {
    const SdfPath &id = GetId();
    if (*dirtyBits) {
        HdKsSceneLock lock;
        HdKsRenderState::Get()->Raise(HdKsRenderState::DirtyCamera);
    }
    HdCamera::Sync(delegate, renderParam, dirtyBits);
    transformSamples.clear();
    {
        std::lock_guard<std::mutex> lock(cameraSamplingMutex);
        std::vector<float> times(2);
        std::vector<GfMatrix4d> values(2);
#ifdef ORVANE_HOUDINI_21
        // The camera's own shutter when asked for, else the frame.
        const bool cameraMotion = Or(delegate->Get(id, TfToken("KS:CameraMotion")), false);
        const float start = cameraMotion ? float(GetShutterOpen()) : 0.0f;
        const float end = cameraMotion ? float(GetShutterClose()) : 1.0f;
        size_t count = delegate->SampleTransform(id, start, end, 2, times.data(), values.data());
        if (count > 2) {
            times.resize(count);
            values.resize(count);
            count = delegate->SampleTransform(id, start, end, count, times.data(), values.data());
        }
#else
        size_t count = delegate->SampleTransform(id, 2, times.data(), values.data());
        if (count > 2) {
            times.resize(count);
            values.resize(count);
            count = delegate->SampleTransform(id, count, times.data(), values.data());
        }
#endif
        values.resize(std::min(count, values.size()));
        transformSamples = std::move(values);
    }
    const float focusDistance = Or(delegate->Get(id, HdCameraTokens->focusDistance), 5.0f);
    const float focalLength = Or(delegate->Get(id, HdCameraTokens->focalLength), 50.0f);
    const float vertical = Or(delegate->Get(id, HdCameraTokens->verticalAperture), 20.0f);
    const float horizontal = Or(delegate->Get(id, HdCameraTokens->horizontalAperture), 20.0f);
    const GfRange1f clipping = Or(delegate->Get(id, HdCameraTokens->clippingRange), GfRange1f(0.01f, 10000000.0f));
    const float fstop = Or(delegate->Get(id, HdCameraTokens->fStop), 0.0f);
    const bool panorama = Or(delegate->Get(id, TfToken("KS:Panorama")), false);

    HdKsSceneLock lock;
    if (!transformSamples.empty()) {
        const GfMatrix4d *slots[2] = {&transformSamples.front(), &transformSamples.back()};
        for (int s = 0; s < 2; ++s) {
            const GfMatrix4d &m = *slots[s];
            orvane::compute::float3 p = RowTimes(m, 0, 0, 0, 1);
            if (m[3][3] != 0.0) {
                const double w = m[3][3];
                p = {float(m[3][0] / w), float(m[3][1] / w), float(m[3][2] / w)};
            }
            camera->position[s] = p;
            camera->forward[s] = RowTimes(m, 0, 0, -1, 0);
            camera->right[s] = RowTimes(m, 1, 0, 0, 0);
            camera->up[s] = RowTimes(m, 0, 1, 0, 0);
        }
    }
    camera->focusDistance = focusDistance;
    camera->focalLength = focalLength;
    camera->apertureSize = {horizontal, vertical};
    camera->clippingPlanes = {clipping.GetMin(), clipping.GetMax()};
    camera->fstop = fstop;
    camera->depthOfField = fstop > 0.0f ? 1u : 0u;
    camera->panorama = panorama ? 1u : 0u;
    *dirtyBits = 0;
}
