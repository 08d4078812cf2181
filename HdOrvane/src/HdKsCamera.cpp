#include "HdKsCamera.h"

#include "HdKsConvert.h"
#include "HdKsRenderState.h"
#include "HdKsRendererAttributes.h"
#include "HdKsTokens.h"

#include "Internal/Logger.h"
#include "Scene/Camera.h"
#include "Scene/CameraFaults.h"
#include "Scene/Scene.h"

#include <pxr/base/gf/range1f.h>
#include <pxr/base/gf/vec4d.h>
#include <pxr/imaging/hd/sceneDelegate.h>

#include <cmath>
#include <mutex>

PXR_NAMESPACE_USING_DIRECTIVE

using HdKsConvert::Or;

namespace {
// Transform sampling of all camera prims; never held with another lock.
std::mutex cameraSamplingMutex;

orvane::compute::float3 RowTimes(const GfMatrix4d &m, double x, double y, double z, double w) {
    const GfVec4d r = GfVec4d(x, y, z, w) * m;
    return {float(r[0]), float(r[1]), float(r[2])};
}

// The UsdGeomCamera attribute behind a field of the core's camera record,
// and what is wrong with it, in its own words.
std::string AttributeFault(const orvane::CameraFault &fault) {
    using F = orvane::CameraField;
    const char *reason = orvane::CameraFaultReason(fault.kind);
    switch (fault.field) {
    case F::Position:
    case F::Forward:
    case F::Right:
    case F::Up:
        // The record's axes are the transform's rows; one of no length is
        // an axis the transform scales to nothing.
        return fault.kind == orvane::CameraFaultKind::Zero ? "transform is singular" : "transform is not finite";
    case F::FocalLength: return std::string("focalLength ") + reason;
    case F::FilmWidth: return std::string("horizontalAperture ") + reason;
    case F::FilmHeight: return std::string("verticalAperture ") + reason;
    case F::FilmOffsetX: return std::string("horizontalApertureOffset ") + reason;
    case F::FilmOffsetY: return std::string("verticalApertureOffset ") + reason;
    case F::FStop: return std::string("fStop ") + reason;
    case F::NearClip: return std::string("clippingRange's near end ") + reason;
    case F::FarClip: return std::string("clippingRange's far end ") + reason;
    case F::FocusDistance: return std::string("focusDistance ") + reason;
    default: return std::string(orvane::CameraFieldName(fault.field)) + " " + reason;
    }
}
} // namespace

uint32_t HdKsCamera::FilmFitOf(CameraUtilConformWindowPolicy policy) {
    switch (policy) {
    case CameraUtilMatchVertically: return orvane::FILM_FIT_KEEP_HEIGHT;
    case CameraUtilMatchHorizontally: return orvane::FILM_FIT_KEEP_WIDTH;
    case CameraUtilCrop: return orvane::FILM_FIT_CROP;
    case CameraUtilDontConform: return orvane::FILM_FIT_STRETCH;
    case CameraUtilFit: break;
    }
    return orvane::FILM_FIT_EXTEND;
}

void HdKsCamera::WarnOnce(Warning kind, const std::string &message) {
    const auto bit = 1u << static_cast<unsigned>(kind);
    if (warned & bit) return;
    warned |= bit;
    orvane::logger::warning("HdOrvane: camera {} {}", GetId().GetString(), message);
}

void HdKsCamera::FillLens(orvane::CameraParameters &c, bool panorama) {
    // HdCamera's getters are in scene units: UsdImaging has turned the
    // schema's tenths of a unit (lens and film) into units already.
    const bool orthographic = GetProjection() == HdCamera::Orthographic;
    c.panorama = panorama       ? orvane::CAMERA_PROJECTION_LATLONG
                 : orthographic ? orvane::CAMERA_PROJECTION_ORTHOGRAPHIC
                                : orvane::CAMERA_PROJECTION_PERSPECTIVE;
    const GfRange1f &clipping = GetClippingRange();
    c.focusDistance = GetFocusDistance();
    c.focalLength = GetFocalLength();
    c.apertureSize = {GetHorizontalAperture(), GetVerticalAperture()};
    c.filmOffset = {GetHorizontalApertureOffset(), GetVerticalApertureOffset()};
    c.clippingPlanes = {clipping.GetMin(), clipping.GetMax()};
    c.cropAperture = FilmFitOf(GetWindowPolicy());
    c.fstop = GetFStop();
    // The schema's fStop of 0 turns focusing off; a lens needs a plane of
    // focus in front of it, and an orthographic view has no lens.
    const bool lens = GetFStop() > 0.0f;
    c.depthOfField = lens && GetFocusDistance() > 0.0f && c.panorama == orvane::CAMERA_PROJECTION_PERSPECTIVE ? 1u : 0u;
    if (lens && orthographic)
        WarnOnce(Warning::OrthographicLens, "is orthographic: its fStop gives no depth of field");
    else if (lens && !(GetFocusDistance() > 0.0f))
        WarnOnce(Warning::NoFocus, "has an fStop but no focusDistance above 0; it renders without depth of field");
    if (!GetClipPlanes().empty())
        WarnOnce(Warning::ClipPlanes, "has clippingPlanes, which are not rendered");
}

HdKsCamera::HdKsCamera(const SdfPath &id, orvane::Scene *scene, HdKsRenderState &state) : HdCamera(id), state(state) {
    camera = std::make_shared<orvane::Camera>();
    camera->name = id.GetString();
    HdKsSceneLock lock(state);
    auto guard = scene->BeginEditing();
    scene->AddCamera(camera);
}

HdKsCamera::~HdKsCamera() {
    HdKsSceneLock lock(state);
    state.cameraPictureScales.erase(camera->name);
    state.cameraRefusals.erase(camera->name);
}

void HdKsCamera::Sync(HdSceneDelegate *delegate, HdRenderParam *renderParam, HdDirtyBits *dirtyBits) {
    const HdKsTokensType &tokens = HdKsTokens();
    const SdfPath &id = GetId();
    if (*dirtyBits) {
        HdKsSceneLock lock(state);
        state.Raise(HdKsRenderState::DirtyCamera);
    }
    // Hydra's camera reads its parameters and transform.
    HdCamera::Sync(delegate, renderParam, dirtyBits);
    // The camera's frame at its shutter's ends, the interval the prims
    // take their motion samples over while it is the render camera.
    const double open = GetShutterOpen(), close = GetShutterClose();
    const bool shutterFinite = std::isfinite(open) && std::isfinite(close);
    const bool exposed = !(close < open);
    // A shutter of no finite interval samples the transform at the frame.
    shutter = shutterFinite ? HdKsShutter{true, float(open), float(exposed ? close : open)}
                            : HdKsShutter{true, 0.0f, 0.0f};
#ifdef ORVANE_HOUDINI_21
    // The camera's own shutter when asked for, else the frame.
    if (!Or(HdKsRendererAttribute(delegate, id, tokens.cameraMotion), false)) shutter = {true, 0.0f, 1.0f};
#endif
    HdKsShutterSamples<GfMatrix4d> frames;
    {
        std::lock_guard<std::mutex> lock(cameraSamplingMutex);
        frames = HdKsShutterSampling::Transform(delegate, id, shutter);
    }
    if (frames.count == 0) frames.open = frames.close = GetTransform();
    state.shutter.CameraSynced(id, shutter);
    if (!exposed)
        WarnOnce(Warning::NoExposure, "has a shutter that closes before it opens: it renders black, as there is no "
                                      "exposure");
    const bool panorama = Or(HdKsRendererAttribute(delegate, id, tokens.panorama), false);

    HdKsSceneLock lock(state);
    const GfMatrix4d *slots[2] = {&frames.open, &frames.close};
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
    FillLens(*camera, panorama);
    const float scale = exposed ? std::exp2(GetExposure()) : 0.0f;
    state.cameraPictureScales[camera->name] = scale;
    // A camera that takes no picture is refused, never rendered through
    // with some of its values: the render thread samples nothing.
    std::string fault;
    if (!shutterFinite) fault = std::isfinite(open) ? "shutter:close is not finite" : "shutter:open is not finite";
    else if (!std::isfinite(scale))
        fault = std::isfinite(GetExposure()) ? "exposure is too large" : "exposure is not finite";
    else if (const orvane::CameraFault core = orvane::FindCameraFault(*camera)) fault = AttributeFault(core);
    if (fault.empty()) {
        state.cameraRefusals.erase(camera->name);
    } else {
        // Said once for each fault, not at every sync that keeps it.
        std::string &refusal = state.cameraRefusals[camera->name];
        const std::string message = "the camera " + id.GetString() + " cannot be rendered through: its " + fault;
        if (message != refusal) orvane::logger::error("HdOrvane: {}", message);
        refusal = message;
    }
    *dirtyBits = Clean;
}
