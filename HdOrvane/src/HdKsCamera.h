#pragma once
// The delegate's camera: one core Camera, registered in the scene under the
// prim's path at creation and filled at every sync from Hydra's camera
// (HdCamera's parameters, in scene units) and two transform samples. Any
// change restarts accumulation.
//
// What of UsdGeomCamera reaches the core's camera record (Camera.h), as
// HdCamera hands it over: the projection (an orthographic camera renders
// through the thin-lens model's parallel rays, its film in scene units),
// both apertures and both aperture offsets (the lens shift), the focal
// length, the clipping range (the camera ray starts on the near plane and
// ends on the far one), fStop and focusDistance (a thin lens when fStop is
// above 0, with a focus distance above 0, under a perspective projection),
// the window policy (how the film meets the image's aspect, about its
// centre; CameraUtilFit unless a scene index says otherwise), the shutter
// (its frame at shutter:open and shutter:close are the record's two keys,
// and while it is the render camera every prim's motion is sampled over
// it: HdKsShutter.h) and the exposure (the render thread scales the AOVs
// that carry light by 2^exposure; a shutter that closes before it opens
// exposes nothing, and the picture is black, with a warning). The
// renderer's "KS:Panorama" makes the camera a latitude-longitude panorama
// whatever its projection. Warned about once per prim and not rendered:
// depth of field under an orthographic projection, an fStop without a
// focus distance, clippingPlanes. Refused (an error naming the prim and
// the attribute, and nothing is rendered through it; the render thread
// samples nothing): a camera whose values take no picture, as the core's
// camera record has them (Scene/CameraFaults.h: a focalLength, aperture,
// aperture offset, clippingRange, fStop or focusDistance that is not
// finite or out of range, a transform that is not finite or scales an axis
// to nothing) or whose exposure or shutter is not finite. The fallbacks
// above stay as they are: an fStop without a focusDistance above 0 renders
// without depth of field, an fStop of 0 or below is no lens.

#include "HdKsShutter.h"

#include <pxr/base/gf/matrix4d.h>
#include <pxr/imaging/hd/camera.h>

#include <memory>
#include <string>
#include <vector>

namespace orvane {
class Camera;
struct KernelCamera;
using CameraParameters = KernelCamera;
class Scene;
} // namespace orvane

class HdKsRenderState;

class HdKsCamera : public PXR_NS::HdCamera {
public:
    HdKsCamera(const PXR_NS::SdfPath &id, orvane::Scene *scene, HdKsRenderState &state);
    ~HdKsCamera() override;
    void Sync(PXR_NS::HdSceneDelegate *delegate, PXR_NS::HdRenderParam *renderParam,
              PXR_NS::HdDirtyBits *dirtyBits) override;
    PXR_NS::HdDirtyBits GetInitialDirtyBitsMask() const override { return AllDirty; }

    const std::shared_ptr<orvane::Camera> &CoreCamera() const { return camera; }
    // The interval of its frame's two keys (its shutter), as of its last sync.
    const HdKsShutter &Shutter() const { return shutter; }

    // The core's film fit of a window policy.
    static uint32_t FilmFitOf(PXR_NS::CameraUtilConformWindowPolicy policy);

private:
    enum class Warning : unsigned { OrthographicLens, NoFocus, ClipPlanes, NoExposure };
    void WarnOnce(Warning kind, const std::string &message);
    // Everything but the camera's frame, from HdCamera's parameters.
    void FillLens(orvane::CameraParameters &c, bool panorama);

    HdKsRenderState &state;
    std::shared_ptr<orvane::Camera> camera;
    HdKsShutter shutter;
    unsigned warned = 0; // the Warning bits given
};
