#pragma once
// The translator from the open Maya scene into a core scene. Every way of
// rendering goes through one delegate: the final frame (a stack object,
// filled once), the interactive start (kept so that its callbacks feed
// edits in) and the viewer window (shared with the viewer library, which
// hands it the viewer's own scene through ParseScene). The passes are
// members working on the fields below.

#include "Internal/RenderSettings.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"
#include "Scene/TransformMatrix.h"
#include "glimpse/SceneDelegate.h"

#include "maya/MCallbackIdArray.h"
#include "maya/MDagPath.h"
#include "maya/MFnMesh.h"
#include "maya/MGlobal.h"
#include "maya/MMatrix.h"
#include "maya/MNodeMessage.h"
#include "maya/MObjectHandle.h"
#include "maya/MPlug.h"
#include "maya/MSelectionList.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace orvane {
class Curve;
class Light;
class Mesh;
class PostProcessor;
} // namespace orvane

namespace orvane::orvane_maya {

// Maya's DAG paths hash by their full path names (equal paths have equal
// names).
struct DagPathHash {
    size_t operator()(const MDagPath &path) const { return std::hash<std::string>{}(path.fullPathName().asChar()); }
};

class SceneDelegate : public glimpse::SceneDelegate {
public:
    // What the shutter-end pass needs of a mesh with one path.
    struct MeshMotionRecord {
        MDagPath path;
        MMatrix openMatrix; // transpose of the world matrix at shutter open
        Mesh *mesh = nullptr; // owned by the scene
    };
    // What the shutter-end pass needs of a Paint Effects or groom curve.
    struct CurveMotionRecord {
        MDagPath path;
        MMatrix matrix;             // identity; not read
        bool isPaintEffects = false; // else an interactive groom
        Curve *curve = nullptr;     // owned by the scene
        std::string name;           // empty; not read
    };
    // The objects that exactly the same lights ignore.
    struct IgnoreGroup {
        std::vector<std::string> objects;         // ids, in joining order
        std::unordered_set<std::string> lights;   // light ids
    };

    SceneDelegate(Scene *scene, bool ipr);
    ~SceneDelegate() override;
    SceneDelegate(const SceneDelegate &) = delete;
    SceneDelegate &operator=(const SceneDelegate &) = delete;

    // ---- viewer interface ----
    void GetDesiredIntegratorType(INTEGRATOR_TYPE &type) override;
    // On the viewer's thread: queues the whole translation as one idle task
    // and waits for it (or for Cancel).
    void ParseScene(Scene *scene, RenderSettings &settings, unsigned &width, unsigned &height,
                    std::vector<std::string> &aovNames) override;
    void SyncRenderingResult(float *pixels, int width, int height) override;
    void ParsePostProcessor(PostProcessor *processor) override;
    void StorePostProcessor(PostProcessor *processor) override;
    void SetTime(float time) override;

    // Render settings of the render-globals node into the core's settings.
    static void ReadRenderSettings(bool jit, RenderSettings &settings, bool &textureCompression,
                                   std::vector<std::string> &aovNames);

    // The whole scene, on Maya's main thread.
    void FillEmptyScene(const MDagPath &camera, bool motion, bool originateCamera);
    // Cameras, meshes, curves, lights and volumes under the active selection
    // only; sets, splats, ".ass" files and materials of the whole scene.
    void FillSceneWithSelected(const MDagPath &camera, bool motionBlur, bool originateCamera);
    // The idle-task side of ParseScene.
    void ParseSceneImpl();
    // Ends a waiting ParseScene without a translation (the viewer is closing).
    void Cancel() { cancelled.store(true); }
    bool Cancelled() const { return cancelled.load(); }

    // ---- interactive updates ----
    void MarkDirty(uint32_t flag);
    void ProcessDirty();
    // Queues OnIdle unless one is queued already (one exchange).
    void QueueIdleTask();

    // ---- passes ----
    void ParseCamera(float scale);
    void ParseCameraForSelected(float scale);
    void SearchAssets();
    void ParseSets();
    void ParseOrvaneSceneproxy();
    void ParseASSs();
    void ParseGSs();
    void ParseMaterials();
    // The core material of one shading group (with `watch`, its nodes get
    // attribute callbacks); `translated` holds the shader names made so far.
    void ParseMaterialFromShadingEngine(const MObject &shadingGroup, bool watch,
                                        std::unordered_set<std::string> &translated, bool loadTextures);
    void ParseLights();
    // One light shape path into a core light of the scene.
    void ParseLight(const MDagPath &path);
    void ParseVolumes();
    void ParseMeshes();
    void ParseMeshesForSelected();
    void ParseCurveForSelected(bool motion, float shutterLength);
    void ParseLightsForSelected();
    void ParseVolumesForSelected();
    void ParseMeshMotion();
    void ParseCurve(bool motion, float shutterLength);
    void ParseCurveMotion();
    // Ends the curve pass of a fill, after its shutter-end pass: the motion
    // records point into the scene's curves, which the scene may replace or
    // drop once the fill is over, so they go (the piece lists stay for the
    // light links).
    void ParseCurvePostprocess();
    void ProcessMeshModification(MObjectHandle node);
    // Queues a changed mesh or transform for the idle-time update.
    void MeshModifed(MObject &node);
    Mesh *ParseMesh(MObject &shape, std::unordered_set<std::string> &names, std::vector<MMatrix> &motion, bool force,
                    float scale);
    // The world matrix of the path in the core's layout with its
    // decomposition; with `applyOffset` the translation is scaled by
    // sceneScale and shifted by originOffset.
    TransformMatrix GetTransform(const MDagPath &path, bool applyOffset) const;
    // Points, faces, normals, uv sets, per-face materials and subdivision of
    // a Maya mesh into `target`; `offset` is added to every point.
    void FillTopology(const MFnMesh &mesh, Mesh &target, const std::array<float, 3> &offset) const;
    // The surface shader's name of the first set instance 0 of the node is
    // in; "" when there is none.
    std::string GetSurfaceMaterialID(const MFnDagNode &node) const;
    void ParseLightLinks();
    // The displacement node's name of the first set instance 0 of the node
    // is in; "" when there is none.
    std::string GetDisplacementMaterialID(const MFnDagNode &node) const;
    // Queues the re-translation of the materials whose networks hold the
    // node of this hash code.
    void MaterialModified(unsigned int hash);
    // An instancer's particle placements into instanceMatrices, by the uuid
    // of the input object each particle names.
    void CollectInstancerPlacements(const MObject &instancer);
    // One mesh path of the pass: with its parent's particle placements when
    // the parent is an instancer input.
    void ParseShapeWithPlacements(MObject &shape, const MDagPath &path, std::unordered_set<std::string> &visited);

    // ---- fields ----
    Camera camera;
    std::atomic<bool> idleTaskQueued{false};
    float sceneScale = 1.0f;
    std::array<float, 3> originOffset{0.0f, 0.0f, 0.0f};
    bool acescgSpace = false;
    std::atomic<bool> parsePending{false};
    bool motionSamples = false;
    bool originateCamera = false;
    MDagPath cameraPath;
    Scene *scene = nullptr;
    std::unordered_map<std::string, std::vector<MCallbackId>> meshCallbacks;
    MCallbackIdArray cameraCallbacks;
    MCallbackIdArray lightCallbacks;
    MCallbackIdArray materialCallbacks;
    MCallbackIdArray sceneCallbacks;
    bool interactive = false;
    uint32_t pendingFlags = 0;
    std::unordered_map<unsigned int, MObjectHandle> materialDirtyObjects;
    std::unordered_map<unsigned int, MObjectHandle> modifiedMeshes;
    std::unordered_map<unsigned int, std::vector<MObjectHandle>> materialUsers;
    std::unordered_map<std::string, std::vector<MMatrix>> instanceMatrices;
    std::vector<MObjectHandle> objectSets;
    std::unordered_map<unsigned int, std::unordered_set<unsigned int>> setMembers;
    std::unordered_set<MDagPath, DagPathHash> geometryPaths;
    std::vector<MeshMotionRecord> meshMotionRecords;
    std::vector<CurveMotionRecord> curveMotionRecords;
    std::vector<IgnoreGroup> ignoreGroups;
    std::unordered_map<std::string, std::vector<std::string>> curvePieces;
    // The lights the last scene-proxy pass brought in with its files.
    std::vector<std::shared_ptr<const Light>> proxyLights;

private:
    // The curve walks of ParseCurve (selection null) and ParseCurveForSelected.
    void ParseCurveSources(bool motion, float shutterLength, const MSelectionList *selection);
    void ParsePaintEffects(const MDagPath &path);
    void ParseXGenDescription(const MDagPath &path, bool motion, float shutterLength, bool selected);
    void ParseXGenSplineDescription(const MDagPath &path);
    // The camera pass's and the fills' shutter-close sample of `camera`.
    void CameraCloseSample(const MDagPath &path);
    void RegisterRenderCameraCallbacks(const MDagPath &path);
    void AddDefaultSky();
    // Both light passes; `selection` null for the whole scene.
    void ParseLightPaths(const MSelectionList *selection);
    // With originateCamera the scene moves so that the render camera's
    // shutter-open position is the origin.
    void OriginateRenderCamera();
    std::atomic<bool> cancelled{false};
    // Runs `work` on Maya's main thread: at once when called there, else as
    // an idle task this thread waits for (given up when the viewer closes).
    void OnMainThread(void (*work)(SceneDelegate &, PostProcessor *), PostProcessor *processor);
    std::atomic<bool> mainThreadDone{false};
    void (*mainThreadWork)(SceneDelegate &, PostProcessor *) = nullptr;
    PostProcessor *mainThreadProcessor = nullptr;
    // GetDesiredIntegratorType's answer from the main thread.
    std::atomic<bool> integratorRead{false};
    bool integratorFound = false;
    int32_t integratorValue = 0;
};

// The camera at `path` into `camera`; an orthographic or non-camera path
// leaves it as it was.
void FillCameraParameters(Camera &camera, const MDagPath &path, float scale, float x, float y, float z);
// The full path name of the active 3D view's camera, or "".
MString getCurrentCamera();
// Maya renders in ACEScg: the rendering space's name holds "acescg" (any
// case) and colour management is on.
bool isAcescgRenderingSpace();

// Every idle task of the plug-in is queued at Maya's normal priority.
inline constexpr MGlobal::MIdleTaskPriority kIdleTaskPriority = MGlobal::kNormalIdlePriority;

// Idle tasks and callbacks (client data: the delegate).
void OnIdle(void *delegate);
void ParseOnMayaIdle(void *delegate);
void ApplyRenderingResult(void *);
// Forgets a time or image hand-over of the viewer still waiting for Maya's
// idle queue (they are process-wide). The plug-in calls it when it loads: a
// hand-over whose task went with an earlier load would otherwise hold back
// every later image.
void ResetViewerHandOvers();
void CameraChangedCallback(void *delegate);
void MaterialChangedCallback(MNodeMessage::AttributeMessage message, MPlug &plug, MPlug &otherPlug, void *delegate);
void NodeChangedCallback(MObject &node, void *delegate);
// A light shape or its transform changed: the lights are translated again.
void LightChangedCallback(MObject &node, void *delegate);
// Every shading engine downstream of the shape, in walk order.
std::vector<MObject> findShadingEngine(const MObject &shape);
void MeshChangedCallback(MObject &node, void *delegate);
// A mesh's instance groups connected to or cut from a shading engine.
void parse_mesh_callback(MNodeMessage::AttributeMessage message, MPlug &plug, MPlug &otherPlug, void *delegate);

// A Maya matrix into a core matrix, element 4r + c from m[c][r]: callers
// hand the transpose so the host's order is kept.
TransformMatrix MayaMatrixToKestra(const MMatrix &m);
// Whether a skin cluster or an animation curve is upstream of the mesh.
bool is_mesh_deformable(const MFnMesh &mesh);
// The particle transforms of an instancer, one per particle, and each
// particle's input index (0 past the "objectIndex" array).
std::vector<MMatrix> GetTransformMatrices(const MObject &instancer, std::vector<int32_t> &objectIndices);
// The used uv sets (at most two) and their coordinates, padded to one length.
void GetUVCoords(const MFnMesh &mesh, MStringArray &setNames, std::vector<std::vector<compute::float2>> &coordinates);
// Per-face material group of instance 0 and each group's shader; the group count (at least 1).
int32_t GetFaceMaterials(const MFnMesh &mesh, std::vector<int32_t> &faceMaterial, std::vector<std::string> &names);

// Whether a delegate is alive: idle tasks queued for a delegate find it here
// and do nothing once it has gone.
bool IsLiveDelegate(const void *delegate);

} // namespace orvane::orvane_maya
