// The shutter-end sample of Paint Effects and groom curves: the same
// sources read again at the shutter end, point for point in the order of
// the first sample. A source whose point count changed gets no second
// sample (with a warning), and a curve that was divided gets its samples
// split over its pieces as its points were.

#include "translator/SceneDelegate.h"
#include "translator/XGenCollection.h"

#include "maya/MFnPfxGeometry.h"

#include "Internal/Logger.h"
#include "Scene/Curve.h"

namespace orvane::orvane_maya {
namespace {

std::vector<compute::float3> PaintEffectsPositions(const MDagPath &path, const std::array<float, 3> &offset) {
    std::vector<compute::float3> out;
    MRenderLineArray mainLines, leafLines, flowerLines;
    MFnPfxGeometry(path).getLineData(mainLines, leafLines, flowerLines, true, false, true, false, true, false, false,
                                     false, false);
    for (int i = 0; i < mainLines.length(); ++i) {
        const MVectorArray points = mainLines.renderLine(i).getLine();
        for (unsigned p = 0; p < points.length(); ++p)
            out.push_back(compute::float3{static_cast<float>(points[p].x + double{offset[0]}),
                                          static_cast<float>(points[p].y + double{offset[1]}),
                                          static_cast<float>(points[p].z + double{offset[2]})});
    }
    return out;
}

std::vector<compute::float3> GroomPositions(const MObject &node, const std::array<float, 3> &offset) {
    std::vector<compute::float3> out;
    XGenSplineAPI::XgFnSpline spline;
    GetCurvesData(spline, node);
    for (XGenSplineAPI::XgItSpline it = spline.iterator(); !it.isDone(); it.next()) {
        const XGenSplineAPI::SgVec3f *positions = it.positions(0);
        const unsigned stride = it.primitiveInfoStride();
        const unsigned *infos = it.primitiveInfos();
        for (unsigned p = 0; p < it.primitiveCount(); ++p) {
            const unsigned first = infos[p * stride], length = infos[p * stride + 1];
            for (unsigned j = 0; j < length; ++j) {
                const XGenSplineAPI::SgVec3f &v = positions[first + j];
                out.push_back(compute::float3{v.x + offset[0], v.y + offset[1], v.z + offset[2]});
            }
        }
    }
    return out;
}

} // namespace

void SceneDelegate::ParseCurveMotion() {
    for (const CurveMotionRecord &record : curveMotionRecords) {
        std::vector<compute::float3> positions;
        if (record.isPaintEffects) {
            positions = PaintEffectsPositions(record.path, originOffset);
        } else {
            const MObject node = record.path.node();
            if (MFnDependencyNode(node).typeName() != "xgmSplineDescription") continue;
            positions = GroomPositions(node, originOffset);
        }
        // The scene curves of the source in the order of its points: the
        // pieces took the first strands, the curve itself kept the rest.
        std::vector<Curve *> parts;
        size_t points = 0;
        auto listed = curvePieces.find(record.curve->id);
        if (listed != curvePieces.end())
            for (size_t i = 1; i < listed->second.size(); ++i)
                if (auto piece = scene->GetCurve(listed->second[i])) parts.push_back(piece.get());
        parts.push_back(record.curve);
        for (const Curve *part : parts) points += part->controlPoints.size();
        if (positions.empty() && points == 0) continue;
        if (positions.size() != points) {
            logger::warning("curve {}: {} points at the shutter end for {} at the shutter start; no motion sample",
                            record.curve->id, positions.size(), points);
            continue;
        }
        LockScene();
        size_t at = 0;
        for (Curve *part : parts) {
            const size_t n = part->controlPoints.size();
            part->endPositions.assign(positions.begin() + static_cast<std::ptrdiff_t>(at),
                                      positions.begin() + static_cast<std::ptrdiff_t>(at + n));
            at += n;
        }
        UnlockScene();
    }
}

void SceneDelegate::ParseCurvePostprocess() { curveMotionRecords.clear(); }

} // namespace orvane::orvane_maya
