#pragma once
// What this release of UsdImaging cannot take from a stage that USD itself
// opens: faults of USD's own that end the process (a bus error, an
// allocation that fails and terminates) instead of refusing the stage. A
// host checks a stage before it hands it to UsdImaging and refuses it with
// the message instead:
// - a point instancer whose protoIndices name a prototype it does not have
//   (UsdImaging sizes a table by the largest index it finds);
// - on the scene-index path only, an attribute whose interpolation is none
//   of USD's five (the scene-index adapter reads past its table of them).
// - a point instancer that one of its prototypes holds, directly or
//   through the prototypes of instancers within it (UsdImaging, on either
//   path, and USD's bound computation that frames a stage without a camera
//   follow the prototypes until the stack overflows).

#include "HydraClient.h"

#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usd/timeCode.h>

#include <string>
#include <vector>

namespace orvane::usd {

// Why UsdImaging cannot render the stage at `time` on that path, naming the
// prim and the attribute; empty when nothing stands in the way.
std::string UsdImagingCannotTake(const PXR_NS::UsdStageRefPtr &stage, PXR_NS::UsdTimeCode time, Population population);

// Blend shapes that USD's own deformer (UsdSkelApplyBlendShape) cannot
// apply to their prim's points at one of `times`: a point index outside
// the points, or offsets (the shape's own or an inbetween's) of another
// count than the point indices, or than the points where the shape names
// none. UsdImaging's legacy path builds its table of blend-shape offsets
// from them unchecked (UsdSkelBlendShapeQuery::ComputePackedShapeTable),
// writing before the table for a negative index, reading past the offsets
// for a short list of them, sizing the table by the largest index (a
// billion points for an index of a billion) for one past the points, while
// the scene-index path's skinning applies such a shape up to its first bad
// index. Each is left out of the stage, in its session layer (the prim's
// skel:blendShapes and skel:blendShapeTargets without it), so that both
// paths render the prim with its other shapes; the warnings, each naming
// the prim and the blend shape, are returned. Prims within native
// instances cannot be edited there and are left as they are.
std::vector<std::string> LeaveOutBlendShapesThatCannotApply(const PXR_NS::UsdStageRefPtr &stage,
                                                            const std::vector<PXR_NS::UsdTimeCode> &times);

// The names of the custom AOVs the stage's materials may write: the "aov"
// inputs ("aov1" to "aov8", as authored) of its shaders of the renderer's
// AOV node ("orv:aovs"), instanced ones too.
std::vector<std::string> CustomAovNames(const PXR_NS::UsdStageRefPtr &stage);

} // namespace orvane::usd
