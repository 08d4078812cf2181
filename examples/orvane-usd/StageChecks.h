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

#include "HydraClient.h"

#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usd/timeCode.h>

#include <string>

namespace orvane::usd {

// Why UsdImaging cannot render the stage at `time` on that path, naming the
// prim and the attribute; empty when nothing stands in the way.
std::string UsdImagingCannotTake(const PXR_NS::UsdStageRefPtr &stage, PXR_NS::UsdTimeCode time, Population population);

} // namespace orvane::usd
