#pragma once
// The controls of the fake XGen that tests drive: the faces and batches the
// procedural of a patch emits (with their motion samples, widths, root uvs
// and custom attributes), whether faces render on worker threads, and the
// spline data of interactive grooms by frame. Deterministic apart from the
// order of flushes from worker threads.

#include "XGen/XgHostApi.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class MPxData;

namespace fakexgen {

using Point = std::array<float, 3>;

struct Batch {
    unsigned primitives = 0;
    std::vector<std::vector<Point>> samples; // the control points per motion sample
    std::vector<float> widths;               // empty: none
    float constantWidth = 0.0f;
    std::vector<float> rootU, rootV;
    // "uniform float <key>" (one value per primitive) or "uniform color
    // <key>" (three per primitive), or any other name.
    std::vector<std::pair<std::string, std::vector<float>>> attributes;
};
using Face = std::vector<Batch>;

// Forgets patches, arguments and settings.
XGEN_HOST_API void Reset();
// The faces the procedural emits for arguments whose "-patch" value is
// `patch`; arguments naming another patch are rejected.
XGEN_HOST_API void SetPatch(const std::string &patch, const std::vector<Face> &faces);
// With a count above 0 a parallel renderer exists and renders the faces
// handed to it on that many threads at once.
XGEN_HOST_API void SetParallelThreads(unsigned threads);
// The argument strings the procedural was started with, in order.
XGEN_HOST_API std::vector<std::string> Arguments();
// What the procedural asked of the callbacks at its start: the frame, the
// camera texts and the motion sample times.
struct Queries {
    std::string cacheDir, frame, camera, fieldOfView, aspectRatio, inverseMatrix;
    float halfShutter = 0.0f;
    std::vector<float> sampleTimes;
};
XGEN_HOST_API std::vector<Queries> AskedQueries();
// Patch renderers alive (created and not yet deleted).
XGEN_HOST_API int LivePatchRenderers();

// The spline data of an interactive groom: per batch the points (motion
// sample 0), a width per point and a length per primitive (its points
// follow one another).
struct SplineBatch {
    std::vector<Point> points;
    std::vector<float> widths;
    std::vector<unsigned> lengths;
};
// A render data object writing the batches of the latest frame at or
// before Maya's current time (the first frame's before it).
XGEN_HOST_API std::shared_ptr<MPxData> SplineData(const std::map<double, std::vector<SplineBatch>> &byFrame);

} // namespace fakexgen
