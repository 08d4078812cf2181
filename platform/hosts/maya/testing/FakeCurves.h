#pragma once
// Controls of the fake Maya for curve sources: the lines a Paint Effects
// shape ("stroke", "pfxHair", "pfxToon") renders, keyed by frame.

#include "maya/MHostApi.h"
#include "maya/MObject.h"
#include "maya/MVector.h"

#include <memory>
#include <string>
#include <vector>

namespace fakemaya {

struct PaintEffectsLine {
    std::vector<MVector> points;
    std::vector<double> widths; // one per point
};
// The main lines the shape renders from `frame` on (until a later key);
// before the first key the first key's lines.
MAYA_HOST_API void SetPaintEffectsLines(const MObject &shape, double frame, const std::vector<PaintEffectsLine> &lines);

} // namespace fakemaya

class MPxData;
namespace fakemaya {
// A typed attribute holding plug-in data (an XGen description's
// "outRenderData"): MPlug::getValue gives a data object MFnPluginData reads.
MAYA_HOST_API void SetPluginData(const MObject &node, const std::string &attribute, std::shared_ptr<MPxData> data);
} // namespace fakemaya
