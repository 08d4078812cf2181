#pragma once
// The shutter the delegate's prims take their motion samples over: the
// render camera's (UsdGeomCamera shutter:open and shutter:close, in frames
// about the scene delegate's time, as HdCamera hands them over; on the
// Hydra of Houdini 21.0 the frame from 0 to 1 unless the camera asks for
// its own shutter with "KS:CameraMotion"). The core blurs motion between
// two keys, 0 at the shutter's opening and 1 at its closing, whatever the
// interval's length: every prim hands over its transform, points or
// instance placements at those two times, as the render index's terminal
// scene index evaluates them there (the scene-index path's data sources
// give USD's own values at any time), or else resampled linearly from what
// the scene delegate gives (its samples over its own interval with the
// authored ones in between; UsdImaging's legacy delegate samples over the
// shutter of the camera its client names for sampling). An instantaneous
// shutter (open equal to close) gives one key, and no blur.
//
// Until the render camera is known (the "renderCamera" setting, or husk's,
// names it before the prims sync; the render pass names it after the first
// sync) the shutter is unknown and a prim's first and last samples are its
// keys. A prim whose samples move, and every prim that sampled
// before the shutter was known, is remembered with the shutter it took
// them under; the render pass has those taken under another
// shutter than the render camera's marked dirty, so that the next sync
// takes them again before anything renders.

#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/vt/value.h>
#include <pxr/imaging/hd/sceneDelegate.h>
#include <pxr/usd/sdf/path.h>

#include <cstddef>
#include <mutex>
#include <unordered_map>

PXR_NAMESPACE_OPEN_SCOPE
class HdRenderIndex;
PXR_NAMESPACE_CLOSE_SCOPE

struct HdKsShutter {
    bool known = false;
    float open = 0.0f, close = 0.0f; // frames about the scene delegate's time

    bool operator==(const HdKsShutter &o) const {
        return known == o.known && (!known || (open == o.open && close == o.close));
    }
    bool operator!=(const HdKsShutter &o) const { return !(*this == o); }
};

// A prim's value at the two keys. `count` is how many samples the scene
// delegate gave (0: none, and both values empty); `moving` whether the keys
// may differ: more than one sample over a shutter that is not instantaneous.
template <class T>
struct HdKsShutterSamples {
    T open{}, close{};
    size_t count = 0;
    bool moving = false;
};

namespace HdKsShutterSampling {
// The prim's transform, an instancer's transform, a primvar's value (the
// instancer's instance primvars too) at the shutter's ends.
HdKsShutterSamples<PXR_NS::GfMatrix4d> Transform(PXR_NS::HdSceneDelegate *delegate, const PXR_NS::SdfPath &id,
                                                 const HdKsShutter &shutter);
HdKsShutterSamples<PXR_NS::GfMatrix4d> InstancerTransform(PXR_NS::HdSceneDelegate *delegate,
                                                          const PXR_NS::SdfPath &id, const HdKsShutter &shutter);
HdKsShutterSamples<PXR_NS::VtValue> Primvar(PXR_NS::HdSceneDelegate *delegate, const PXR_NS::SdfPath &id,
                                            const PXR_NS::TfToken &name, const HdKsShutter &shutter);
// The same of a primvar the delegate may compute (HdKsComputedPrimvars.h).
HdKsShutterSamples<PXR_NS::VtValue> ComputedPrimvar(PXR_NS::HdSceneDelegate *delegate, const PXR_NS::SdfPath &id,
                                                    const PXR_NS::TfToken &name, const HdKsShutter &shutter);
// The same of samples already taken (times ascending, as Hydra gives
// them), resampled at the shutter's ends.
HdKsShutterSamples<PXR_NS::GfMatrix4d> AtShutter(size_t count, const float *times, const PXR_NS::GfMatrix4d *values,
                                                 const HdKsShutter &shutter);
HdKsShutterSamples<PXR_NS::VtValue> AtShutter(size_t count, const float *times, const PXR_NS::VtValue *values,
                                              const HdKsShutter &shutter);
} // namespace HdKsShutterSampling

// The render camera's shutter and the prims that took moving samples, with
// the shutter they took them under. Thread-safe: prims sync in parallel.
class HdKsShutterState {
public:
    enum class PrimKind { Rprim, Instancer };

    HdKsShutter Current() const;
    // The render camera and its shutter (the render pass, or the camera's
    // own sync while it is the render camera); false when neither changed.
    bool SetRenderCamera(const PXR_NS::SdfPath &camera, const HdKsShutter &shutter);
    // A camera's sync: its shutter becomes the current one when it is the
    // render camera.
    void CameraSynced(const PXR_NS::SdfPath &camera, const HdKsShutter &shutter);
    // A prim's samples: remembered when they move or were taken without a
    // shutter, forgotten when not.
    void Sampled(const PXR_NS::SdfPath &prim, PrimKind kind, const HdKsShutter &shutter, bool moving);
    // Marks dirty each prim of the index whose moving samples were taken
    // under another shutter than the current one (its transform, points and
    // primvars; an instancer's primvars and transform), forgets the prims no
    // longer in the index; how many were marked.
    size_t MarkStale(PXR_NS::HdRenderIndex &index);

private:
    struct Taken {
        PrimKind kind;
        HdKsShutter shutter;
    };
    mutable std::mutex mutex;
    PXR_NS::SdfPath camera;
    HdKsShutter shutter;
    std::unordered_map<PXR_NS::SdfPath, Taken, PXR_NS::SdfPath::Hash> taken;
};
