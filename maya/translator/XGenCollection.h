#pragma once
// Collecting what an XGen procedural generates into a core curve, and the
// spline data of interactive grooms.

#include "XGen/XgRenderAPI.h"
#include "XGen/XgSplineAPI.h"

#include "maya/MDagPath.h"
#include "maya/MObject.h"

#include <orvane/compute/Vector.h>

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvane {
class Curve;
}

namespace orvane::orvane_maya {

// What the procedural asks about the render camera and time.
struct XGenCameraParams {
    std::string cameraText = "false, 0, 0, -1";
    std::string fieldOfViewText = "90, 90";
    std::string inverseMatrixText = "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1";
    std::string aspectRatioText = "1";
    float frame = 0.0f;
    float halfShutter = 0.0f;
    std::vector<float> motionSampleTimes;
};

// The texts of a perspective camera; the defaults for an invalid path, a
// non-camera or an orthographic camera.
XGenCameraParams GetXGenCameraParams(const MDagPath &cameraPath);

// The renderer's side of one procedural run: every batch goes into the
// target curve (control points with half the width as radius, strand
// counts, second samples), root uvs and "uniform" custom attributes
// accumulate for the primvars. flush may come from XGen's worker threads;
// the calls are taken one at a time.
class ORVXGenCallback : public XGenRenderAPI::ProceduralCallbacks {
public:
    explicit ORVXGenCallback(std::vector<compute::float2> *uvs);

    void flush(const char *geometryName, XGenRenderAPI::PrimitiveCache *cache) override;
    void log(const char *message) override;
    const float *get(EFloatArrayAttribute attribute) const override;
    const char *get(EStringAttribute attribute) const override;
    float get(EFloatAttribute attribute) const override;
    bool get(EBoolAttribute attribute) const override;
    unsigned int getSize(EFloatArrayAttribute attribute) const override;
    const char *getOverride(const char *name) const override;
    void getTransform(float time, XGenRenderAPI::mat44 &matrix) const override;
    bool getArchiveBoundingBox(const char *fileName, XGenRenderAPI::bbox &box) const override;

    Curve *curve = nullptr;
    std::vector<compute::float2> *uvs;
    std::unordered_map<std::string, std::vector<compute::float4>> colorAttributes; // xyz used
    std::unordered_map<std::string, std::vector<float>> floatAttributes;
    compute::float3 offset{0.0f, 0.0f, 0.0f};
    std::string cameraText, fieldOfViewText, inverseMatrixText, aspectRatioText;
    mutable std::string frameText;
    float frame = 0.0f;
    std::vector<float> motionSampleTimes;
    float halfShutter = 0.0f;

private:
    std::mutex flushMutex;
};

// Runs the procedural of `arguments` into `curve` (its second samples are
// emptied first), then writes "uv" and the custom attributes as per-strand
// primvars. A rejected argument string is logged and leaves the curve
// without strands.
void FillXGProceduralCurve(const std::string &arguments, Curve &curve, float offsetX, float offsetY, float offsetZ,
                           const XGenCameraParams &cameraParams);

// Loads the "outRenderData" of an interactive-groom description into the
// reader and runs its script; false when either fails.
bool GetCurvesData(XGenSplineAPI::XgFnSpline &spline, const MObject &descriptionNode);

} // namespace orvane::orvane_maya
