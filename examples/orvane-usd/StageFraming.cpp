#include "StageFraming.h"

#include <pxr/base/gf/bbox3d.h>
#include <pxr/base/gf/rotation.h>
#include <pxr/base/tf/stringUtils.h>
#include <pxr/usd/usd/editContext.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usdGeom/bboxCache.h>
#include <pxr/usd/usdGeom/boundable.h>
#include <pxr/usd/usdGeom/camera.h>
#include <pxr/usd/usdGeom/metrics.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <algorithm>
#include <cmath>
#include <string>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::usd {

namespace {

// Room around the bound, so that its edges do not touch the picture's.
constexpr double kMargin = 1.1;

// The bound of the default and render purposes (what the delegate
// renders), from authored extents where there are some.
UsdGeomBBoxCache BoundCache(UsdTimeCode time) {
    return UsdGeomBBoxCache(time, {UsdGeomTokens->default_, UsdGeomTokens->render}, /*useExtentsHint=*/true);
}

bool Finite(const GfRange3d &range) {
    const GfVec3d center = range.GetMidpoint(), size = range.GetSize();
    for (int axis = 0; axis < 3; ++axis)
        if (!std::isfinite(center[axis]) || !std::isfinite(size[axis])) return false;
    return true;
}

// Why the bound at `time` cannot be framed: not finite, naming the first
// boundable prim (in traversal order) whose bound is not, or empty. (USD
// leaves a bound that is not finite out of its parents' bounds: the
// stage's is then empty, although a prim's is not.)
std::string UnframeableBound(const UsdStageRefPtr &stage, UsdTimeCode time) {
    UsdGeomBBoxCache cache = BoundCache(time);
    for (const UsdPrim &prim : stage->Traverse(UsdTraverseInstanceProxies())) {
        if (!prim.IsA<UsdGeomBoundable>()) continue;
        const GfRange3d range = cache.ComputeWorldBound(prim).ComputeAlignedRange();
        if (!range.IsEmpty() && !Finite(range))
            return "its bound is not finite, as that of " + prim.GetPath().GetString() + " is not";
    }
    if (cache.ComputeWorldBound(stage->GetPseudoRoot()).ComputeAlignedRange().IsEmpty()) return "its bound is empty";
    return "its bound is not finite";
}

} // namespace

std::optional<StageFraming> FrameStageBound(const UsdStageRefPtr &stage, UsdTimeCode time, double aspect) {
    UsdGeomBBoxCache cache = BoundCache(time);
    const GfRange3d range = cache.ComputeWorldBound(stage->GetPseudoRoot()).ComputeAlignedRange();
    if (range.IsEmpty() || !Finite(range)) return std::nullopt;
    const GfVec3d center = range.GetMidpoint();
    const GfVec3d size = range.GetSize();

    StageFraming framing;
    if (aspect > 0.0 && std::isfinite(aspect))
        framing.verticalAperture = float(double(framing.horizontalAperture) / aspect);
    const double tanHorizontal = 0.5 * framing.horizontalAperture / framing.focalLength;
    const double tanVertical = 0.5 * framing.verticalAperture / framing.focalLength;

    // The axes across the view (horizontal, vertical) and along it.
    const bool zUp = UsdGeomGetStageUpAxis(stage) == UsdGeomTokens->z;
    const int up = zUp ? 2 : 1, depthAxis = zUp ? 1 : 2;
    const double halfDepth = 0.5 * size[depthAxis];
    // From the camera to the bound's front face: there the face fits the
    // field of view, and the rest of the bound, farther away, fits too.
    double distance = kMargin * std::max(0.5 * size[0] / tanHorizontal, 0.5 * size[up] / tanVertical);
    if (!(distance > 0.0)) distance = (halfDepth > 0.0 ? halfDepth : 1.0) / std::min(tanHorizontal, tanVertical);

    GfMatrix4d transform(1.0);
    GfVec3d position = center;
    if (zUp) {
        // The camera's -Z (its view) turns to +Y, its +Y (up) to +Z.
        transform.SetRotate(GfRotation(GfVec3d(1.0, 0.0, 0.0), 90.0));
        position[1] -= distance + halfDepth;
    } else {
        position[2] += distance + halfDepth;
    }
    transform.SetTranslateOnly(position);
    framing.transform = transform;
    // Nothing of the bound lies nearer than its front face or farther than
    // its farthest corner.
    const double farthest = distance + 2.0 * halfDepth + 0.5 * (size[0] + size[up]);
    framing.clippingRange = GfVec2f(float(0.5 * distance), float(2.0 * farthest));
    return framing;
}

SdfPath DefineFramingCamera(const UsdStageRefPtr &stage, const std::vector<UsdTimeCode> &times, double aspect,
                            std::string *why) {
    std::vector<StageFraming> framings;
    for (const UsdTimeCode &time : times) {
        const std::optional<StageFraming> framing = FrameStageBound(stage, time, aspect);
        if (!framing) {
            if (why) {
                *why = UnframeableBound(stage, time);
                if (times.size() > 1 && time.IsNumeric()) *why += " at time code " + TfStringify(time.GetValue());
            }
            return SdfPath();
        }
        framings.push_back(*framing);
    }
    if (framings.empty()) return SdfPath();

    SdfPath path("/OrvaneFramingCamera");
    for (int n = 2; stage->GetPrimAtPath(path); ++n) path = SdfPath("/OrvaneFramingCamera" + std::to_string(n));
    const UsdEditContext session(stage, stage->GetSessionLayer());
    const UsdGeomCamera camera = UsdGeomCamera::Define(stage, path);
    const UsdGeomXformOp transform = camera.MakeMatrixXform();
    const UsdAttribute clipping = camera.CreateClippingRangeAttr();
    // The lens is the same at every time; only where the camera stands and
    // how far it sees change with the bound.
    camera.CreateFocalLengthAttr(VtValue(framings[0].focalLength));
    camera.CreateHorizontalApertureAttr(VtValue(framings[0].horizontalAperture));
    camera.CreateVerticalApertureAttr(VtValue(framings[0].verticalAperture));
    for (size_t i = 0; i < framings.size(); ++i) {
        const UsdTimeCode at = framings.size() == 1 ? UsdTimeCode::Default() : times[i];
        transform.Set(framings[i].transform, at);
        clipping.Set(framings[i].clippingRange, at);
    }
    return path;
}

} // namespace orvane::usd
