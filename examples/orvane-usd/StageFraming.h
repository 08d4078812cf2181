#pragma once
// A camera for a stage that holds none: a perspective camera of USD's
// default lens (focal length 50, horizontal aperture 20.955, in tenths of
// a scene unit) that looks at the stage's world bound from its front. On a
// Y-up stage it looks down -Z with +Y up; on a Z-up stage down +Y with +Z
// up (the camera's own axes turned a quarter about X). The circle around
// the bound's face across the view fits the narrower of the two fields of
// view, so the whole bound is in the picture whatever the image's aspect.
// The bound is that of the default and render purposes (what the delegate
// renders), from authored extents where there are some.

#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/gf/vec2f.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usd/timeCode.h>

#include <optional>
#include <string>
#include <vector>

namespace orvane::usd {

struct StageFraming {
    PXR_NS::GfMatrix4d transform; // the camera's local-to-world matrix
    float focalLength = 50.0f;
    float horizontalAperture = 20.955f;
    float verticalAperture = 20.955f;
    PXR_NS::GfVec2f clippingRange{1.0f, 1000000.0f};
};

// The framing of the stage's bound at `time` for an image of that
// aspect (width over height); none when the bound is empty or not finite.
std::optional<StageFraming> FrameStageBound(const PXR_NS::UsdStageRefPtr &stage, PXR_NS::UsdTimeCode time,
                                            double aspect);

// Defines a camera prim in the stage's session layer (the stage's own
// layers stay as they are) that frames the bound at each of `times`: with
// one time its values are the attributes' defaults, with more a time
// sample at each. Returns its path, or an empty path (and defines nothing)
// when the bound cannot be framed at one of the times; `why` then says why:
// "its bound is empty", or that it is not finite, naming the first prim
// whose bound is not (a point at infinity), with the time when there are
// several.
PXR_NS::SdfPath DefineFramingCamera(const PXR_NS::UsdStageRefPtr &stage, const std::vector<PXR_NS::UsdTimeCode> &times,
                                    double aspect, std::string *why = nullptr);

} // namespace orvane::usd
