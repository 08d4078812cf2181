// Curve sources: Paint Effects shapes (main lines keyed by frame) and
// plug-in data objects (the XGen descriptions' render data).

#include "State.h"

#include "maya/MFnPfxGeometry.h"
#include "maya/MFnPluginData.h"

using namespace fakemaya;

MVectorArray MRenderLine::getLine(MStatus *status) const {
    if (status) *status = MStatus::kSuccess;
    return points;
}
MDoubleArray MRenderLine::getWidth(MStatus *status) const {
    if (status) *status = MStatus::kSuccess;
    return widths;
}

int MRenderLineArray::length(MStatus *status) const {
    if (status) *status = MStatus::kSuccess;
    return static_cast<int>(lines.size());
}
// The sign is tested before the cast, which would turn -1 into a huge index. An index out of range
// gives an empty line and failure.
MRenderLine MRenderLineArray::renderLine(int index, MStatus *status) const {
    const bool ok = index >= 0 && static_cast<size_t>(index) < lines.size();
    if (status) *status = ok ? MStatus::kSuccess : MStatus::kFailure;
    return ok ? lines[static_cast<size_t>(index)] : MRenderLine();
}
MStatus MRenderLineArray::deleteArray() {
    lines.clear();
    return MStatus::kSuccess;
}

// The base constructor sets the status first; this only turns it into failure when the object is
// not a Paint Effects shape.
MFnPfxGeometry::MFnPfxGeometry(const MObject &object, MStatus *status) : MFnDagNode(object, status) {
    if (status && !object.hasFn(MFn::kPfxGeometry)) *status = MStatus::kFailure;
}
MFnPfxGeometry::MFnPfxGeometry(const MDagPath &path, MStatus *status) : MFnPfxGeometry(path.node(), status) {}

// Only main lines are ever filled; leaf and flower lines come back empty. All three are cleared
// first, so a failure leaves no old lines behind.
MStatus MFnPfxGeometry::getLineData(MRenderLineArray &mainLines, MRenderLineArray &leafLines,
                                    MRenderLineArray &flowerLines, bool, bool, bool, bool, bool, bool, bool, bool,
                                    bool) const {
    Check("MFnPfxGeometry::getLineData");
    mainLines.lines.clear();
    leafLines.lines.clear();
    flowerLines.lines.clear();
    if (!node.node || !node.hasFn(MFn::kPfxGeometry)) return MStatus::kFailure;
    const auto &keys = node.node->paintEffectsLines;
    // A shape without keys is valid and simply has no lines.
    if (keys.empty()) return MStatus::kSuccess;
    // Picks the last key at or before the current frame, without blending. With keys at 1 and 10,
    // frame 5 uses key 1 and frame 10 uses key 10; frame 0 lies before both and uses key 1.
    auto at = keys.upper_bound(S().frame);
    if (at != keys.begin()) --at;
    for (const PaintEffectsLine &line : at->second) {
        MRenderLine out;
        for (const MVector &p : line.points) out.points.append(p);
        for (double w : line.widths) out.widths.append(w);
        mainLines.lines.push_back(out);
    }
    return MStatus::kSuccess;
}

namespace fakemaya {
// Setting the same frame again replaces its lines.
void SetPaintEffectsLines(const MObject &shape, double frame, const std::vector<PaintEffectsLine> &lines) {
    if (shape.node) shape.node->paintEffectsLines[frame] = lines;
}
} // namespace fakemaya

MFnPluginData::MFnPluginData(const MObject &data, MStatus *status) : object(data) {
    if (status) *status = data.data && data.data->pluginData ? MStatus::kSuccess : MStatus::kFailure;
}
// The pointer is borrowed: the data object owns it, so the caller must not delete it or use it
// after that object is gone.
MPxData *MFnPluginData::data(MStatus *status) const {
    Check("MFnPluginData::data");
    MPxData *d = object.data ? object.data->pluginData.get() : nullptr;
    if (status) *status = d ? MStatus::kSuccess : MStatus::kFailure;
    return d;
}

namespace fakemaya {
// An attribute the node lacks is added first, so a test need not declare it.
void SetPluginData(const MObject &node, const std::string &attribute, std::shared_ptr<MPxData> data) {
    if (!node.node) return;
    auto a = node.node->Find(attribute);
    if (!a) {
        a = std::make_shared<Attribute>();
        a->longName = attribute;
        a->kind = Kind::Numeric; // typed; the data object is what counts
        node.node->attributes.push_back(a);
    }
    // A fresh data object is made on each call, so whoever still holds the previous one keeps it
    // unchanged.
    a->data = std::make_shared<Data>();
    a->data->pluginData = std::move(data);
}
} // namespace fakemaya
