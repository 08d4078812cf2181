// Maya cameras into the core's camera block and the scene's cameras.

#include "translator/SceneDelegate.h"

#include "utility/Utility.h"

#include "maya/M3dView.h"
#include "maya/MDistance.h"
#include "maya/MFnCamera.h"
#include "maya/MGlobal.h"
#include "maya/MItDag.h"
#include "maya/MItSelectionList.h"
#include "maya/MMessage.h"
#include "maya/MNodeMessage.h"
#include "maya/MTransformationMatrix.h"

#include <memory>

namespace orvane::orvane_maya {

namespace {
// A zero vector, such as an axis scaled to nothing, comes back unchanged instead of dividing by
// zero.
compute::float3 Unit(const MVector &v) {
    const compute::float3 f{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
    const float l = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    return l > 0.0f ? compute::float3{f.x / l, f.y / l, f.z / l} : f;
}
} // namespace

// Leaves the camera untouched when the path is invalid or its camera is orthographic. Positions
// are multiplied by scale before the offsets are added, so the offsets have to be in scaled units
// already.
void FillCameraParameters(Camera &camera, const MDagPath &path, float scale, float ox, float oy, float oz) {
    if (!path.isValid()) return;
    MDagPath shape = path;
    shape.extendToShape();
    MStatus status;
    MFnCamera fn(shape, &status);
    if (!status || fn.isOrtho()) return;
    const MMatrix m = path.inclusiveMatrix();
    const MVector t = MTransformationMatrix(m).getTranslation(MSpace::kWorld);
    // Maya multiplies row vectors, v * m, so the transpose lets the axes stand on the right. A
    // Maya camera looks down its -Z axis; Unit takes out any scale on the transform.
    const MMatrix mt = m.transpose();
    const compute::float3 forward = Unit(mt * MVector(0, 0, -1));
    const compute::float3 up = Unit(mt * MVector(0, 1, 0));
    const compute::float3 right = Unit(mt * MVector(1, 0, 0));
    camera.name = shape.fullPathName().asChar();
    const compute::float3 position{static_cast<float>(t.x) * scale + ox, static_cast<float>(t.y) * scale + oy,
                                   static_cast<float>(t.z) * scale + oz};
    for (int i = 0; i < 2; ++i) {
        camera.position[i] = position;
        camera.forward[i] = forward;
        camera.right[i] = right;
        camera.up[i] = up;
    }
    const MDistance::Unit unit = utility::GetCurrentSceneUnit();
    // Takes millimetres to the scene's linear unit, then applies scale: with centimetres and a
    // scale of 1, a 35 mm focal length becomes 3.5. Maya gives film apertures in inches, hence the
    // 25.4 below.
    const auto toScene = [&](double millimetres) {
        return static_cast<float>(MDistance(millimetres, MDistance::kMillimeters).as(unit)) * scale;
    };
    camera.focalLength = toScene(fn.focalLength());
    camera.apertureSize = compute::float2{toScene(fn.horizontalFilmAperture() * 25.4),
                                          toScene(fn.verticalFilmAperture() * 25.4)};
    camera.clippingPlanes = compute::float2{static_cast<float>(fn.nearClippingPlane()),
                                            static_cast<float>(fn.farClippingPlane())};
    switch (fn.filmFit()) {
    case MFnCamera::kFillFilmFit:
    case MFnCamera::kHorizontalFilmFit: camera.cropAperture = 1; break;
    case MFnCamera::kVerticalFilmFit:
    case MFnCamera::kOverscanFilmFit: camera.cropAperture = 0; break;
    default: break;
    }
    camera.depthOfField = fn.isDepthOfField() ? 1u : 0u;
    camera.focusDistance = static_cast<float>(fn.focusDistance()) * scale;
    camera.fstop = static_cast<float>(fn.fStop());
    MFnDependencyNode node(shape.node());
    // Where the camera lacks one of these attributes the plug is null, and the field keeps its
    // earlier value.
    if (MPlug p = node.findPlug("kestraApertureDistance", true); !p.isNull()) camera.apertureDistance = p.asFloat();
    if (MPlug p = node.findPlug("kestraApertureBlades", true); !p.isNull())
        camera.apertureBlades = static_cast<uint32_t>(p.asInt());
    if (MPlug p = node.findPlug("kestraApertureCurve", true); !p.isNull()) camera.apertureCurve = p.asFloat();
}

MString getCurrentCamera() {
    MDagPath path;
    M3dView::active3dView().getCamera(path);
    return path.isValid() ? path.fullPathName() : MString();
}

namespace {

// Tests for orthographic cameras itself because FillCameraParameters reports nothing back: without
// the test an unfilled camera would join the scene.
void AddCameraPath(SceneDelegate &d, const MDagPath &path, float scale) {
    MStatus status;
    MFnCamera fn(path, &status);
    if (!status || fn.isOrtho()) return;
    auto camera = std::make_shared<Camera>();
    FillCameraParameters(*camera, path, scale, d.originOffset[0], d.originOffset[1], d.originOffset[2]);
    MObject transform = path.transform();
    // The callbacks carry a raw pointer to the delegate, so they have to be removed before it is
    // destroyed.
    d.cameraCallbacks.append(MNodeMessage::addNodeDirtyCallback(transform, CameraChangedCallback, &d));
    MObject shape = path.node();
    d.cameraCallbacks.append(MNodeMessage::addNodeDirtyCallback(shape, CameraChangedCallback, &d));
    if (d.scene) d.scene->AddCamera(camera);
}

} // namespace

void SceneDelegate::ParseCamera(float scale) {
    std::unordered_set<unsigned int> seen;
    // Removal comes before the clear, which would lose the ids it needs. Without it, each pass
    // would put another set of callbacks on the same nodes.
    MMessage::removeCallbacks(cameraCallbacks);
    cameraCallbacks.clear();
    for (MItDag it(MItDag::kDepthFirst, MFn::kCamera); !it.isDone(); it.next()) {
        MDagPath path;
        if (!it.getPath(path)) continue;
        if (!seen.insert(MObjectHandle(path.node()).hashCode()).second) continue;
        AddCameraPath(*this, path, scale);
    }
}

void SceneDelegate::ParseCameraForSelected(float scale) {
    std::unordered_set<unsigned int> seen;
    MMessage::removeCallbacks(cameraCallbacks);
    cameraCallbacks.clear();
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    for (MItDag it(MItDag::kDepthFirst, MFn::kCamera); !it.isDone(); it.next()) {
        MDagPath path;
        if (!it.getPath(path)) continue;
        bool qualified = false;
        // The climb starts at the parent, so selecting the camera's transform or a group above it
        // qualifies the camera, while selecting the shape alone does not.
        MDagPath up = path;
        up.pop();
        while (!qualified && up.length() > 0) {
            for (MItSelectionList sel(selection, MFn::kDagNode); !sel.isDone() && !qualified; sel.next()) {
                MDagPath selected;
                if (sel.getDagPath(selected) && selected.node() == up.node()) qualified = true;
            }
            up.pop();
        }
        if (!qualified) continue;
        // Marked as seen after the selection test: an unselected instance met first would
        // otherwise make a selected instance of the same shape be skipped.
        if (!seen.insert(MObjectHandle(path.node()).hashCode()).second) continue;
        AddCameraPath(*this, path, scale);
    }
}

} // namespace orvane::orvane_maya
