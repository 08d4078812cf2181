// The XGen primitive collection: camera texts, the callback XGen flushes
// batches into, the procedural run and the groom spline data.

#include "translator/XGenCollection.h"

#include "XGen/XgRenderAPI.h"

#include "maya/MFnCamera.h"
#include "maya/MFnDependencyNode.h"
#include "maya/MFnPluginData.h"
#include "maya/MPlug.h"

#include "Internal/Logger.h"
#include "RenderCore/RenderCore.h"
#include "Scene/Curve.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace orvane::orvane_maya {
namespace {

template <typename T>
std::string Text(const T &value) {
    // Default stream formatting: up to six significant digits, so 1.0 becomes "1".
    std::ostringstream out;
    out << value;
    return out.str();
}

} // namespace

XGenCameraParams GetXGenCameraParams(const MDagPath &cameraPath) {
    // Starts from the defaults, which the early returns hand back untouched. The frame, shutter
    // and motion times are not set here in any case; they stay at their defaults for the caller to
    // fill.
    XGenCameraParams params;
    if (!cameraPath.isValid()) return params;
    MDagPath shape = cameraPath;
    // The path may name the camera's transform, while MFnCamera needs the shape below it.
    shape.extendToShape();
    MStatus status;
    const MFnCamera camera(shape, &status);
    if (!status || camera.isOrtho()) return params;
    const MMatrix m = shape.inclusiveMatrix();
    // (0, 0, -1) as a row vector times the matrix, translation left out.
    double d[3];
    // With Maya's row vectors this is the negated third row of the matrix: an identity matrix
    // gives (0, 0, -1). The fourth row is omitted because a direction must not move with the
    // camera.
    for (int c = 0; c < 3; ++c) d[c] = 0.0 * m[0][c] + 0.0 * m[1][c] - 1.0 * m[2][c];
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Scale in the matrix changes the length, so it is divided out; a zero vector is left as it is
    // to avoid dividing by zero.
    if (length > 0.0)
        for (double &c : d) c /= length;
    params.cameraText = "true, " + Text(d[0]) + ", " + Text(d[1]) + ", " + Text(d[2]);
    constexpr double kDegrees = 57.29577951308232;
    // MFnCamera returns radians, and the text is in degrees, horizontal angle first.
    params.fieldOfViewText =
        Text(camera.horizontalFieldOfView() * kDegrees) + ", " + Text(camera.verticalFieldOfView() * kDegrees);
    const MMatrix inverse = m.inverse();
    std::string matrix;
    // Written row by row; r + c is 0 just for the first entry, which therefore gets no comma in
    // front.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix += (r + c > 0 ? ", " : "") + Text(inverse[r][c]);
    params.inverseMatrixText = matrix;
    params.aspectRatioText = Text(camera.aspectRatio());
    return params;
}

// Taking the texts from XGenCameraParams keeps the defaults in one place. uvList is borrowed and
// may be null, in which case flush collects no root uvs.
ORVXGenCallback::ORVXGenCallback(std::vector<compute::float2> *uvList) : uvs(uvList) {
    const XGenCameraParams defaults;
    cameraText = defaults.cameraText;
    fieldOfViewText = defaults.fieldOfViewText;
    inverseMatrixText = defaults.inverseMatrixText;
    aspectRatioText = defaults.aspectRatioText;
}

void ORVXGenCallback::flush(const char *, XGenRenderAPI::PrimitiveCache *cache) {
    using Cache = XGenRenderAPI::PrimitiveCache;
    // Held for the whole batch: the curve, the uv list and the attribute maps all grow here, and
    // entry p of a batch must belong to the same strand in each of them.
    std::lock_guard lock{flushMutex};
    const unsigned n = cache->getSize2(Cache::NumVertices, 0);
    // Leaves before the divisions by n below.
    if (n == 0) return;
    const unsigned samples = cache->getSize(Cache::Points);
    const unsigned total = cache->getSize2(Cache::Points, 0);
    // Every strand of a batch is taken to have the same number of points: 300 points over 100
    // strands give k = 3.
    const unsigned k = total / n;
    const XGenRenderAPI::vec3 *first = cache->get(Cache::Points, 0);
    // Returns before anything is appended, so a batch without positions leaves no attribute values
    // behind that have no strands.
    if (!first && k > 0) return;

    const unsigned names = cache->getSize(Cache::CustomAttrNames);
    for (unsigned i = 0; i < names; ++i) {
        const char *raw = cache->get(Cache::CustomAttrNames, static_cast<int>(i));
        if (!raw) continue;
        const std::string name(raw);
        const float *values = cache->get(Cache::CustomAttrValues, static_cast<int>(i));
        if (!values) continue;
        // Both prefixes are 14 characters long, so "uniform color tint" is stored under "tint".
        // Colours take three floats per strand (strand 2 reads values 6 to 8), floats take one.
        if (name.find("uniform color ") != std::string::npos) {
            auto &list = colorAttributes[name.substr(14)];
            for (unsigned p = 0; p < n; ++p)
                list.push_back(compute::float4{values[3 * p], values[3 * p + 1], values[3 * p + 2], 0.0f});
        } else if (name.find("uniform float ") != std::string::npos) {
            auto &list = floatAttributes[name.substr(14)];
            list.insert(list.end(), values, values + n);
        }
    }
    const float *rootU = cache->get(Cache::RootU);
    const float *rootV = cache->get(Cache::RootV);
    // One u and one v are read per strand, so the sizes are checked first; a batch that does not
    // fit adds no uvs.
    if (uvs && rootU && rootV && cache->getSize(Cache::RootU) == n && cache->getSize(Cache::RootV) >= n)
        for (unsigned p = 0; p < n; ++p) uvs->push_back(compute::float2{rootU[p], rootV[p]});

    const unsigned widthCount = cache->getSize(Cache::Widths);
    const float *widths = cache->get(Cache::Widths);
    // Widths per strand: 400 widths over 100 strands give w = 4. With fewer than two there is
    // nothing to interpolate, and the constant width is used.
    const unsigned w = widths ? widthCount / n : 0;
    const float constant = cache->get(Cache::ConstantWidth);
    curve->strandSizes.insert(curve->strandSizes.end(), n, k);
    // Batches are appended, so this one's points begin behind those already collected. The
    // products are formed in size_t because n * k could overflow 32 bits.
    const size_t start = curve->controlPoints.size();
    curve->controlPoints.resize(start + size_t{n} * k);
    for (unsigned p = 0; p < n; ++p)
        for (unsigned j = 0; j < k; ++j) {
            const XGenRenderAPI::vec3 &v = first[p * k + j];
            float radius;
            if (w >= 2) {
                // Maps point j onto the strand's width list. With k = 5 and w = 3, point 3 gives s
                // = 1.5, halfway between widths 1 and 2. A single point takes the first width,
                // since k - 1 would be zero.
                const float s = k == 1 ? 0.0f : (static_cast<float>(j) * (1.0f / static_cast<float>(k - 1))) *
                                                    static_cast<float>(w - 1);
                // The last point gives s = w - 1; the limit of w - 2 keeps i + 1 inside this
                // strand's widths, and t = 1 then picks the last width.
                const unsigned i = std::min(static_cast<unsigned>(s), w - 2);
                const float t = s - static_cast<float>(i);
                radius = ((1.0f - t) * widths[p * w + i] + t * widths[p * w + i + 1]) * 0.5f;
            } else {
                radius = constant * 0.5f;
            }
            curve->controlPoints[start + size_t{p} * k + j] =
                compute::float4{v.x + offset.x, v.y + offset.y, v.z + offset.z, radius};
        }
    // Sample 1 is the only further one read. A batch with none, or with too few points, adds
    // nothing here; FillXGProceduralCurve compares the totals after the run.
    const XGenRenderAPI::vec3 *second = samples >= 2 ? cache->get(Cache::Points, 1) : nullptr;
    if (second && cache->getSize2(Cache::Points, 1) >= size_t{n} * k)
        for (size_t i = 0; i < size_t{n} * k; ++i)
            curve->endPositions.push_back(
                compute::float3{second[i].x + offset.x, second[i].y + offset.y, second[i].z + offset.z});
}

void ORVXGenCallback::log(const char *) {}

const float *ORVXGenCallback::get(EFloatArrayAttribute attribute) const {
    // getSize below answers for the same attribute value, so an empty list is reported as null
    // here and as length 0 there.
    if (static_cast<int>(attribute) == 4 && !motionSampleTimes.empty()) return motionSampleTimes.data();
    return nullptr;
}

const char *ORVXGenCallback::get(EStringAttribute attribute) const {
    switch (static_cast<int>(attribute)) {
    case 1: return "xgenCache/";
    case 4:
        // The fraction is cut off, so 12.7 gives "12". The text is kept in a member because the
        // returned pointer must outlive this call; the next request for the frame replaces it.
        frameText = std::to_string(static_cast<long long>(std::trunc(frame)));
        return frameText.c_str();
    case 5: return cameraText.c_str();
    case 6: return fieldOfViewText.c_str();
    case 7: return aspectRatioText.c_str();
    case 8: return inverseMatrixText.c_str();
    default: return "";
    }
}

float ORVXGenCallback::get(EFloatAttribute attribute) const {
    return static_cast<int>(attribute) == 1 ? halfShutter : 0.0f;
}

bool ORVXGenCallback::get(EBoolAttribute attribute) const { return static_cast<int>(attribute) == 0; }

unsigned int ORVXGenCallback::getSize(EFloatArrayAttribute attribute) const {
    return static_cast<int>(attribute) == 4 ? static_cast<unsigned>(motionSampleTimes.size()) : 0;
}

const char *ORVXGenCallback::getOverride(const char *) const { return ""; }

void ORVXGenCallback::getTransform(float, XGenRenderAPI::mat44 &matrix) const {
    // Identity whatever the time; the placement shift is added through offset in flush.
    matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

bool ORVXGenCallback::getArchiveBoundingBox(const char *, XGenRenderAPI::bbox &) const { return false; }

void FillXGProceduralCurve(const std::string &arguments, Curve &curve, float offsetX, float offsetY, float offsetZ,
                           const XGenCameraParams &cameraParams) {
    using namespace XGenRenderAPI;
    std::vector<compute::float2> uvs;
    // The callback keeps bare pointers to uvs and the curve, and the renderers call back into it,
    // so all three must live until rendering ends.
    ORVXGenCallback callback(&uvs);
    callback.cameraText = cameraParams.cameraText;
    callback.fieldOfViewText = cameraParams.fieldOfViewText;
    callback.inverseMatrixText = cameraParams.inverseMatrixText;
    callback.aspectRatioText = cameraParams.aspectRatioText;
    callback.frame = cameraParams.frame;
    callback.halfShutter = cameraParams.halfShutter;
    callback.motionSampleTimes = cameraParams.motionSampleTimes;
    callback.offset = compute::float3{offsetX, offsetY, offsetZ};
    callback.curve = &curve;
    // The control points and strand sizes are not emptied, so new strands go behind existing ones.
    // Old points would also count in the size comparison below and cause the second samples to be
    // dropped.
    curve.endPositions.clear();

    PatchRenderer *patch = PatchRenderer::init(&callback, arguments.c_str());
    if (!patch) {
        RenderCore::LogError("Failed to parse with cmd !");
        return;
    }
    ParallelRenderer *parallel = ParallelRenderer::init(patch);
    bbox box{};
    if (parallel && parallel->enabled()) {
        parallel->setThreadCount(0);
        parallel->setQueueSize(0);
        // The loop has no step of its own: nextFace advances face, starting from the largest
        // unsigned value, and ends the loop by returning false.
        for (unsigned face = static_cast<unsigned>(-1); patch->nextFace(box, face);)
            parallel->enqueue(FaceRenderer::init(patch, face, &callback));
        // Waits for the queued faces, because the code below reads what their flushes collected
        // without taking the lock.
        parallel->wait();
        parallel->finish();
    } else {
        for (unsigned face = static_cast<unsigned>(-1); patch->nextFace(box, face);) {
            FaceRenderer *renderer = FaceRenderer::init(patch, face, &callback);
            // The first face that cannot be created or rendered ends the loop; strands collected
            // up to then stay in the curve.
            if (!renderer) break;
            const bool rendered = renderer->render();
            delete renderer;
            if (!rendered) break;
        }
        // The patch is deleted directly only when no parallel renderer was made for it; otherwise
        // finish is called, even if the faces were rendered serially.
        if (parallel) parallel->finish();
        else delete patch;
    }

    // Batches without a second sample beside ones with it leave samples
    // that no longer line up with the control points.
    if (!curve.endPositions.empty() && curve.endPositions.size() != curve.controlPoints.size()) {
        logger::warning("curve {}: {} second-sample positions for {} control points; motion samples dropped",
                        curve.id, curve.endPositions.size(), curve.controlPoints.size());
        // Two batches of 100 points, one of them with a second sample, leave 100 positions for 200
        // points. Index i would then pair unrelated points, so the strands are kept without
        // motion.
        curve.endPositions.clear();
    }
    if (!uvs.empty()) {
        Primvar p(PrimvarVaryingType::Uniform, PrimvarDataType::Float2, static_cast<uint32_t>(uvs.size()));
        std::copy(uvs.begin(), uvs.end(), p.Elements<compute::float2>());
        curve.primvars["uv"] = std::move(p);
    }
    for (const auto &[key, values] : callback.colorAttributes) {
        // The values are copied as compute::float4 although the type is Float3, matching the
        // fourth component that flush pads with 0; the two places must change together.
        Primvar p(PrimvarVaryingType::Uniform, PrimvarDataType::Float3, static_cast<uint32_t>(values.size()));
        std::copy(values.begin(), values.end(), p.Elements<compute::float4>());
        // Assignment replaces an entry of the same name, so a custom colour called "uv" wins over
        // the root uvs, and a float attribute written below wins over both.
        curve.primvars[key] = std::move(p);
    }
    for (const auto &[key, values] : callback.floatAttributes) {
        Primvar p(PrimvarVaryingType::Uniform, PrimvarDataType::Float, static_cast<uint32_t>(values.size()));
        std::copy(values.begin(), values.end(), p.Elements<float>());
        curve.primvars[key] = std::move(p);
    }
    PatchRenderer::deleteTempRenderPalettes();
}

bool GetCurvesData(XGenSplineAPI::XgFnSpline &spline, const MObject &descriptionNode) {
    const MPlug plug = MFnDependencyNode(descriptionNode).findPlug("outRenderData", true);
    if (plug.isNull()) return false;
    MObject data;
    // Reading the value makes Maya evaluate the plug, so the data is current for the groom.
    if (!plug.getValue(data)) return false;
    MPxData *renderData = MFnPluginData(data).data();
    if (!renderData) return false;
    std::stringstream stream;
    if (!renderData->writeBinary(stream)) return false;
    // str() copies the buffer without moving the read position, so load still starts at the first
    // byte.
    const size_t size = stream.str().size();
    if (!spline.load(stream, size, 0.0f)) return false;
    // The script runs on loaded data, so it comes last; the reader is ready for use only when this
    // returns true.
    return spline.executeScript();
}

} // namespace orvane::orvane_maya
