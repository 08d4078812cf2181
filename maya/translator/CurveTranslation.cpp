// The curve pass: Paint Effects lines, classic XGen descriptions (one
// procedural run per visible patch) and interactive grooms into core
// curves, for the whole scene or under the selection.

#include "translator/CurveDivision.h"
#include "translator/SceneDelegate.h"
#include "translator/XGenArguments.h"
#include "translator/XGenCollection.h"

#include "plugin/PluginState.h"
#include "utility/Utility.h"

#include "maya/MAnimControl.h"
#include "maya/MFnMesh.h"
#include "maya/MFnPfxGeometry.h"
#include "maya/MGlobal.h"
#include "maya/MItDag.h"
#include "maya/MItSelectionList.h"
#include "maya/MPointArray.h"

#include "Internal/Logger.h"
#include "RenderCore/RenderCore.h"
#include "Scene/Curve.h"

namespace orvane::orvane_maya {
namespace {

// Curves need the backend the core was started on to draw them: the DirectX
// backend has none. The globals' value is not asked, since a motion-blurred
// final frame moves from DirectX to CUDA after it is read.
bool CurvesWanted() {
    if (utility::getAttribute(GLOBAL_NODE, "backendType").isNull()) return false;
    return RenderCore::Backend() != "dx";
}

// Whether a node above the path's end (not the end itself) is selected.
bool AncestorSelected(MDagPath path, const MSelectionList &selection) {
    // The path is a copy, so popping it leaves the caller's alone. Nodes are compared rather than
    // paths, so a selected group counts for all of its instances.
    path.pop();
    while (path.length() > 0) {
        const MObject node = path.node();
        for (MItSelectionList it(selection, MFn::kDagNode); !it.isDone(); it.next()) {
            MDagPath selected;
            if (it.getDagPath(selected) && selected.node() == node) return true;
        }
        path.pop();
    }
    return false;
}

std::string StringOf(const MFnDependencyNode &node, const char *attribute) {
    const MPlug plug = node.findPlug(attribute, true);
    return plug.isNull() ? std::string() : plug.asString().asChar();
}

} // namespace

void SceneDelegate::ParseCurve(bool motion, float shutterLength) {
    // Evaluating the meshes first brings XGen's guide geometry up to date.
    MGlobal::viewFrame(MAnimControl::currentTime());
    // The points are thrown away; asking for them is what makes Maya evaluate each mesh.
    for (MItDag dag(MItDag::kDepthFirst, MFn::kMesh); !dag.isDone(); dag.next()) {
        MDagPath path;
        dag.getPath(path);
        MPointArray points;
        MFnMesh(path).getPoints(points, MSpace::kObject);
    }
    // Cleared before the backend test, because the records hold raw curve pointers: a pass that
    // draws no curves must not leave ParseCurveMotion with those of an earlier pass.
    curveMotionRecords.clear();
    curvePieces.clear();
    if (!CurvesWanted()) return;
    ParseCurveSources(motion, shutterLength, nullptr);
}

// Skips the scene-wide evaluation of ParseCurve; ParseXGenDescription evaluates each selected
// description itself instead.
void SceneDelegate::ParseCurveForSelected(bool motion, float shutterLength) {
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    curveMotionRecords.clear();
    curvePieces.clear();
    if (!CurvesWanted()) return;
    ParseCurveSources(motion, shutterLength, &selection);
}

void SceneDelegate::ParseCurveSources(bool motion, float shutterLength, const MSelectionList *selection) {
    for (MItDag dag(MItDag::kDepthFirst, MFn::kPfxGeometry); !dag.isDone(); dag.next()) {
        MDagPath path;
        if (!dag.getPath(path) || !path.isVisible()) continue;
        if (selection && !AncestorSelected(path, *selection)) continue;
        ParsePaintEffects(path);
    }
    // XGen shapes are told apart by type name, so the walk covers DAG nodes of every type and
    // leaves the choice to the visitor.
    auto descriptions = [&](auto &&visit) {
        for (MItDag dag(MItDag::kDepthFirst, MFn::kDagNode); !dag.isDone(); dag.next()) {
            MDagPath path;
            if (!dag.getPath(path) || !path.node().hasFn(MFn::kDagNode) || !path.isVisible()) continue;
            visit(path, MFnDagNode(path).typeName().asChar());
        }
    };
    // A sweep of its own, so that the visible classic descriptions have all been evaluated and
    // pushed over before the next sweep runs the procedural for the first of them. A selection
    // pass leaves this out.
    if (!selection)
        descriptions([](const MDagPath &path, const std::string &type) {
            if (type != "xgmDescription") return;
            const MFnDagNode node(path);
            MGlobal::executeCommand(MString("dgeval ") + node.fullPathName() + ";", false, false);
            MGlobal::executeCommand(MString("catchQuiet(`xgmPushOver -d \"") + node.name() + "\"`)", false, false);
        });
    descriptions([&](const MDagPath &path, const std::string &type) {
        if (type != "xgmDescription" && type != "xgmSplineDescription") return;
        if (selection && !AncestorSelected(path, *selection)) return;
        if (type == "xgmDescription") ParseXGenDescription(path, motion, shutterLength, selection != nullptr);
        else ParseXGenSplineDescription(path);
    });
}

void SceneDelegate::ParsePaintEffects(const MDagPath &path) {
    geometryPaths.insert(path);
    const MFnPfxGeometry pfx(path);
    const std::string id = pfx.fullPathName().asChar();
    MRenderLineArray mainLines, leafLines, flowerLines;
    // ParseCurveMotion asks for the lines with the same flags and matches points by order and
    // count, so a change here has to be made in PaintEffectsPositions too. The main lines become
    // strands; leaf and flower lines are not used.
    pfx.getLineData(mainLines, leafLines, flowerLines, true, false, true, false, true, false, false, false, false);
    if (mainLines.length() == 0) return;
    auto curve = std::make_shared<Curve>(id);
    curve->SetVisibilityMask(RAY_MASK_ALL);
    curveMotionRecords.push_back({path, MMatrix(), true, curve.get(), ""});
    curve->materialId = GetSurfaceMaterialID(pfx);
    for (int i = 0; i < mainLines.length(); ++i) {
        const MRenderLine line = mainLines.renderLine(i);
        const MVectorArray points = line.getLine();
        const MDoubleArray widths = line.getWidth();
        // The sizes have to add up to the number of control points, since division finds each
        // piece's points by summing them.
        curve->strandSizes.push_back(points.length());
        for (unsigned p = 0; p < points.length(); ++p)
            curve->controlPoints.push_back(compute::float4{
                static_cast<float>(points[p].x) + originOffset[0], static_cast<float>(points[p].y) + originOffset[1],
                static_cast<float>(points[p].z) + originOffset[2],
                p < widths.length() ? static_cast<float>(widths[p]) : 0.0f});
    }
    LockScene();
    // The list starts with the curve's own id, then its pieces: 150,000 strands give id, id_0 and
    // id_1 with 18,928, 65,536 and 65,536 strands. ParseCurveMotion relies on that order to hand
    // out the end positions.
    curvePieces[id] = AddToSceneWithDivision(scene, curve);
    UnlockScene();
}

// Runs the procedural once per visible patch and gathers the ids of the resulting curves under the
// description's id. With motion, both shutter times are asked for in the same run, so no motion
// record is made.
void SceneDelegate::ParseXGenDescription(const MDagPath &path, bool motion, float shutterLength, bool selected) {
    const MFnDagNode shape(path);
    const MTime now = MAnimControl::currentTime();
    const double frameValue = now.value();
    // One time unit in seconds, inverted: at film rate, 1/24 s gives 24.
    const double fps = 1.0 / MTime(1.0, now.unit()).as(MTime::kSeconds);
    if (selected) MGlobal::executeCommand(MString("dgeval ") + shape.fullPathName() + ";", false, false);
    std::string directory, baseName;
    utility::GetFilePath(directory, baseName);
    const std::string scenePrefix = baseName.empty() ? std::string() : directory + baseName;

    MDagPath palettePath = path;
    // Two levels up from the shape: past the description's transform to the palette.
    palettePath.pop(2);
    const MFnDagNode palette(palettePath);
    const std::string paletteName = palette.name().asChar();
    const std::string xgenFile = StringOf(palette, "orvXgFile");
    const std::string geometryFile = StringOf(palette, "orvXgAbcFile");
    const MFnDagNode description(shape.parent(0));
    const std::string descriptionName = description.name().asChar();

    geometryPaths.insert(path);
    const std::string materialId = GetSurfaceMaterialID(shape);
    MObject shapeNode = path.node();
    MObject attributes = shapeNode;
    const unsigned hash = MObjectHandle(shapeNode).hashCode();
    // The first listed set that contains the shape supplies the custom attributes; a shape in none
    // of them supplies its own.
    for (const MObjectHandle &set : objectSets) {
        auto members = setMembers.find(set.hashCode());
        if (members != setMembers.end() && members->second.count(hash)) {
            attributes = set.object();
            break;
        }
    }
    std::string descriptionId = shape.fullPathName().asChar();
    utility::StringReplaceAll(descriptionId, "|", "/");
    std::vector<std::string> &pieces = curvePieces[descriptionId];

    for (unsigned i = 1; i < description.childCount(); ++i) {
        const MFnDagNode patch(description.child(i));
        MDagPath patchPath;
        if (!patch.getPath(patchPath) || !patchPath.isVisible()) continue;
        const std::string patchName = patch.name().asChar();
        std::string geometryName = ExtractPatch(descriptionName, patchName);
        // Calling pop_back on an empty string is undefined, hence the test.
        if (!geometryName.empty()) geometryName.pop_back();

        // Every patch is a curve of its own: under one id the last patch
        // would replace the others.
        auto curve = std::make_shared<Curve>(descriptionId + "/" + patchName);
        curve->materialId = materialId;
        std::vector<float> sampleTimes;
        // A shutter length of 0.5 asks for samples at 0 and 0.5 and gives a half shutter of 0.25
        // below; without motion the list stays empty.
        if (motion) sampleTimes = {0.0f, shutterLength};
        const std::string arguments =
            ConstructXGenProceduralCommand(frameValue, fps, scenePrefix, paletteName, descriptionName, geometryName,
                                           motion, sampleTimes, sampleTimes, xgenFile, geometryFile);
        if (arguments.empty()) continue;
        XGenCameraParams camera = GetXGenCameraParams(cameraPath);
        camera.frame = static_cast<float>(frameValue);
        if (motion) {
            camera.motionSampleTimes = sampleTimes;
            camera.halfShutter = shutterLength * 0.5f;
        }
        // The origin offset goes on after the world placement, as for every
        // other source, so the description's transform does not move it.
        FillXGProceduralCurve(arguments, *curve, 0.0f, 0.0f, 0.0f, camera);
        curve->controlPoints.shrink_to_fit();
        curve->strandSizes.shrink_to_fit();
        curve->endPositions.shrink_to_fit();

        const MMatrix w = path.inclusiveMatrix();
        // A row vector times the matrix, with the translation in row 3. The inputs are copied
        // first because x, y and z are references, overwritten while their old values are still
        // needed. Without rotation or scale, a local x of 1 with a translation of 10 and an origin
        // offset of 5 ends at 16.
        auto place = [&](float &x, float &y, float &z) {
            const double px = x, py = y, pz = z;
            x = static_cast<float>(px * w[0][0] + py * w[1][0] + pz * w[2][0] + w[3][0]) + originOffset[0];
            y = static_cast<float>(px * w[0][1] + py * w[1][1] + pz * w[2][1] + w[3][1]) + originOffset[1];
            z = static_cast<float>(px * w[0][2] + py * w[1][2] + pz * w[2][2] + w[3][2]) + originOffset[2];
        };
        for (compute::float4 &p : curve->controlPoints) place(p.x, p.y, p.z);
        for (compute::float3 &p : curve->endPositions) place(p.x, p.y, p.z);

        if (curve->strandSizes.empty()) continue;
        // Attributes and resampling come before the division: pieces copy the visibility mask and
        // cut the strands as they stand at that moment, so a later change would reach just the
        // curve that keeps the rest.
        utility::ApplyMayaRenderAttributes(shapeNode, curve.get());
        utility::ApplyCustomAttributes(attributes, curve.get());
        const MPlug limit = shape.findPlug("orvResampleLimit", true);
        // A limit of zero or less means no resampling; the test also keeps a negative one from
        // turning into a huge unsigned count.
        if (!limit.isNull() && limit.asInt() > 0) curve->Resample(static_cast<uint32_t>(limit.asInt()));
        LockScene();
        const std::vector<std::string> ids = AddToSceneWithDivision(scene, curve);
        UnlockScene();
        pieces.insert(pieces.end(), ids.begin(), ids.end());
    }
    // Comes last, since pieces refers to the entry being erased. It keeps descriptions that gave
    // no curves out of the map.
    if (pieces.empty()) curvePieces.erase(descriptionId);
}

void SceneDelegate::ParseXGenSplineDescription(const MDagPath &path) {
    geometryPaths.insert(path);
    const MFnDagNode shape(path);
    const std::string id = shape.fullPathName().asChar();
    XGenSplineAPI::XgFnSpline spline;
    GetCurvesData(spline, path.node());
    auto curve = std::make_shared<Curve>(id);
    curve->SetVisibilityMask(RAY_MASK_ALL);
    curve->materialId = GetSurfaceMaterialID(shape);
    for (XGenSplineAPI::XgItSpline it = spline.iterator(); !it.isDone(); it.next()) {
        const XGenSplineAPI::SgVec3f *positions = it.positions(0);
        const float *widths = it.width(0);
        const unsigned stride = it.primitiveInfoStride();
        const unsigned *infos = it.primitiveInfos();
        for (unsigned p = 0; p < it.primitiveCount(); ++p) {
            // Each strand has stride entries, the first its offset and the second its length: with
            // a stride of 2 and infos 0, 4, 4, 3, strand 1 covers points 4 to 6. GroomPositions
            // walks them the same way, which keeps the end sample in step.
            const unsigned offset = infos[p * stride], length = infos[p * stride + 1];
            for (unsigned j = 0; j < length; ++j) {
                const XGenSplineAPI::SgVec3f &v = positions[offset + j];
                // Half the width goes into the fourth component: 0.2 is stored as 0.1.
                curve->controlPoints.push_back(compute::float4{v.x + originOffset[0], v.y + originOffset[1],
                                                               v.z + originOffset[2], widths[offset + j] * 0.5f});
            }
            curve->strandSizes.push_back(length);
        }
    }
    LockScene();
    curvePieces[id] = AddToSceneWithDivision(scene, curve);
    UnlockScene();
    // After a division this curve holds the last strands, and its id is the key under which
    // ParseCurveMotion finds the pieces.
    curveMotionRecords.push_back({path, MMatrix(), false, curve.get(), ""});
}

} // namespace orvane::orvane_maya
