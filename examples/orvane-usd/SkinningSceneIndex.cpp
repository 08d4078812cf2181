/*
 * Poses the points and normals of prims bound to skeletons, so that the renderer receives plain
 * geometry. FindBindings collects those prims from the stage; GetPrim wraps their data in nested
 * data sources, and the deformation runs only when a value is pulled, at the stage time of the
 * requested sample. The data sources share one Clock, so after SetTime those already handed out
 * give values for the new time, and the dirty notices make Hydra ask again. A stage edit only sets
 * a flag; ApplyPendingUpdates later rebuilds the bindings.
 */
#include "SkinningSceneIndex.h"

#include <pxr/base/gf/interval.h>
#include <pxr/base/gf/matrix3d.h>
#include <pxr/imaging/hd/overlayContainerDataSource.h>
#include <pxr/imaging/hd/primvarSchema.h>
#include <pxr/imaging/hd/primvarsSchema.h>
#include <pxr/imaging/hd/tokens.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/pointBased.h>
#include <pxr/usd/usdSkel/bindingAPI.h>
#include <pxr/usd/usdSkel/blendShapeQuery.h>
#include <pxr/usd/usdSkel/cache.h>
#include <pxr/usd/usdSkel/root.h>
#include <pxr/usd/usdSkel/skeleton.h>
#include <pxr/usd/usdSkel/skeletonQuery.h>
#include <pxr/usd/usdSkel/skinningQuery.h>
#include <pxr/usd/usdSkel/utils.h>
#include <pxr/usdImaging/usdImaging/dataSourcePrim.h>
#include <pxr/usdImaging/usdImaging/dataSourceStageGlobals.h>

#include <algorithm>
#include <atomic>
#include <mutex>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::usd {

namespace {

using Time = HdSampledDataSource::Time;

// The scene's time, and the data of the skeleton prims that vary with it
// (the stage globals of the data sources this filter makes of USD prims).
class Clock : public UsdImagingDataSourceStageGlobals {
public:
    explicit Clock(UsdTimeCode time) : time(time) {}

    UsdTimeCode GetTime() const override { return time; }
    void FlagAsTimeVarying(const SdfPath &path, const HdDataSourceLocator &locator) const override {
        // Data sources call this through a const reference, possibly from several threads while
        // Hydra syncs, hence the mutable map and its lock. Locators flagged for the same prim add
        // up.
        std::lock_guard<std::mutex> lock(mutex);
        varying[path].insert(locator);
    }
    void FlagAsAssetPathDependent(const SdfPath &) const override {}

    // The stage time `offset` from the scene's.
    UsdTimeCode At(Time offset) const {
        // The default and the earliest time have no number an offset could be added to, so they
        // are returned as they are. Otherwise a scene time of 101 and an offset of -0.25 give
        // 100.75.
        return time.IsDefault() || time.IsEarliestTime() ? time : UsdTimeCode(time.GetValue() + offset);
    }
    // Takes the time and adds the data that vary with it to `dirtied`.
    void SetTime(UsdTimeCode newTime, HdSceneIndexObserver::DirtiedPrimEntries &dirtied) {
        time = newTime;
        std::lock_guard<std::mutex> lock(mutex);
        // The entries stay in the map, so the same data are dirtied at later times too, until
        // Forget is called.
        for (const auto &[path, locators] : varying) dirtied.emplace_back(path, locators);
    }
    // Used when the bindings are rebuilt: prims may be gone or no longer vary. Data sources made
    // afterwards flag what varies again.
    void Forget() {
        std::lock_guard<std::mutex> lock(mutex);
        varying.clear();
    }

private:
    UsdTimeCode time;
    mutable std::mutex mutex;
    mutable std::map<SdfPath, HdDataSourceLocatorSet> varying;
};

// Whether the prim's transform, or an ancestor's, may change with time.
bool TransformMightVary(UsdPrim prim) {
    // Walks up through the ancestors because LocalToWorld combines their transforms: a still mesh
    // under a moving parent changes its place relative to the skeleton.
    for (; prim && !prim.IsPseudoRoot(); prim = prim.GetParent())
        if (UsdGeomXformable xformable{prim}; xformable && xformable.TransformMightBeTimeVarying()) return true;
    return false;
}

GfMatrix4d LocalToWorld(const UsdPrim &prim, UsdTimeCode time) {
    const UsdGeomXformable xformable(prim);
    // A prim without a transform schema counts as placed at the world's origin, by the identity.
    return xformable ? xformable.ComputeLocalToWorldTransform(time) : GfMatrix4d(1.0);
}

// The inverse transpose of a matrix's upper 3 x 3: what moves normals as
// the matrix moves points.
GfMatrix3d NormalMatrix(const GfMatrix4d &m) { return m.ExtractRotationMatrix().GetInverse().GetTranspose(); }

// One prim bound to a skeleton, and how USD poses it.
struct Posed {
    UsdPrim prim;
    UsdSkelSkeletonQuery skeleton;
    UsdSkelSkinningQuery skinning;
    // Valid when the prim has blend shapes the animation weights.
    UsdSkelBlendShapeQuery shapes;
    // Taken from the blend shapes once, when the binding is made, and reused at each sample; only
    // the weights depend on time.
    std::vector<VtIntArray> shapePoints;
    std::vector<VtVec3fArray> shapeOffsets, shapeNormalOffsets;
    // Whether the pose may change with time (points and normals of the prim
    // itself are dirtied by the stage scene index).
    bool mightVary = false;

    // The deformations at one time.
    struct Pose {
        bool shaped = false; // blend shapes apply
        VtFloatArray subShapeWeights;
        VtUIntArray blendShapeIndices, subShapeIndices;
        bool skinned = false; // joints apply, then the skeleton's space to the prim's
        VtMatrix4dArray skinningTransforms;
        // Carries points from the skeleton's space, where joint skinning leaves them, to the
        // prim's own. It has meaning only with `skinned`.
        GfMatrix4d skelToPrim{1.0};
    };

    Posed(const UsdSkelSkeletonQuery &skeleton, const UsdSkelSkinningQuery &skinning)
        : prim(skinning.GetPrim()), skeleton(skeleton), skinning(skinning) {
        const UsdSkelAnimQuery &anim = skeleton.GetAnimQuery();
        // Without an animation that lists blend shapes there are no weights to apply; `shapes`
        // then stays invalid and PoseAt skips that step.
        if (skinning.HasBlendShapes() && anim && !anim.GetBlendShapeOrder().empty()) {
            shapes = UsdSkelBlendShapeQuery(UsdSkelBindingAPI(prim));
            shapePoints = shapes.ComputeBlendShapePointIndices();
            shapeOffsets = shapes.ComputeSubShapePointOffsets();
            shapeNormalOffsets = shapes.ComputeSubShapeNormalOffsets();
        }
        // Gathers what PoseAt and the deformers read: joint transforms, blend weights, and both
        // prims' world transforms, since skelToPrim is made of the two. The loop below adds the
        // skinning attributes. If this were false for a moving pose, SetTime would not dirty the
        // prim and it would stand still.
        mightVary = (anim && (anim.JointTransformsMightBeTimeVarying() || anim.BlendShapeWeightsMightBeTimeVarying())) ||
                    TransformMightVary(prim) || TransformMightVary(skeleton.GetPrim());
        for (const UsdAttribute &attribute : SkinningAttributes())
            mightVary = mightVary || attribute.ValueMightBeTimeVarying();
    }

    // The prim's attributes that skinning reads, those it has. (The
    // skinning query's own time samples read every one, and throw for one
    // the prim does not have.)
    std::vector<UsdAttribute> SkinningAttributes() const {
        std::vector<UsdAttribute> attributes;
        for (const UsdAttribute &attribute :
             {skinning.GetJointIndicesPrimvar().GetAttr(), skinning.GetJointWeightsPrimvar().GetAttr(),
              skinning.GetGeomBindTransformAttr()})
            if (attribute) attributes.push_back(attribute);
        return attributes;
    }

    Pose PoseAt(UsdTimeCode time) const {
        Pose pose;
        const UsdSkelAnimQuery &anim = skeleton.GetAnimQuery();
        VtFloatArray weights;
        if (shapes && anim.ComputeBlendShapeWeights(&weights, time)) {
            // The weights come in the animation's order, while the prim lists its own shapes. With
            // animation shapes (smile, frown), weights (0.2, 0.7) and a prim that has only frown,
            // the mapper gives (0.7). Without a mapper the weights are used as they are.
            VtFloatArray local = weights;
            if (const UsdSkelAnimMapperRefPtr &mapper = skinning.GetBlendShapeMapper())
                mapper->Remap(weights, &local);
            // A sub-shape is a blend shape's full target or one of its inbetweens, so one weight
            // may turn into weights for several sub-shapes. The index arrays tell which shape and
            // sub-shape each of them belongs to.
            pose.shaped = shapes.ComputeSubShapeWeights(local, &pose.subShapeWeights, &pose.blendShapeIndices,
                                                        &pose.subShapeIndices);
        }
        if (skinning.HasJointInfluences() && skeleton.ComputeSkinningTransforms(&pose.skinningTransforms, time)) {
            pose.skinned = true;
            // Gf matrices act on row vectors, so the product reads from left to right: skeleton to
            // world, then world to prim. The renderer still applies the prim's own transform
            // afterwards, which this inverse allows for.
            pose.skelToPrim = LocalToWorld(skeleton.GetPrim(), time) * LocalToWorld(prim, time).GetInverse();
        }
        return pose;
    }

    void DeformPoints(UsdTimeCode time, VtVec3fArray &points) const {
        // The order is fixed: blend shape offsets are given for the unskinned points, so they are
        // added before the joints move anything.
        const Pose pose = PoseAt(time);
        if (pose.shaped)
            shapes.ComputeDeformedPoints(pose.subShapeWeights, pose.blendShapeIndices, pose.subShapeIndices,
                                         shapePoints, shapeOffsets, points);
        // If there are no joints or the skinning fails, the points are still in the prim's space
        // and must not go through skelToPrim.
        if (!pose.skinned || !skinning.ComputeSkinnedPoints(pose.skinningTransforms, &points, time)) return;
        for (GfVec3f &p : points) p = GfVec3f(pose.skelToPrim.Transform(GfVec3d(p)));
    }

    // Normals per point, or per face corner of a mesh (`faceCorners`).
    void DeformNormals(UsdTimeCode time, VtVec3fArray &normals, bool faceCorners) const {
        const Pose pose = PoseAt(time);
        // The shapes' normal offsets are per point, so they cannot be added to normals stored per
        // face corner; those get only the joints' part.
        if (pose.shaped && !faceCorners)
            shapes.ComputeDeformedNormals(pose.subShapeWeights, pose.blendShapeIndices, pose.subShapeIndices,
                                          shapePoints, shapeNormalOffsets, normals);
        if (!pose.skinned) return;
        bool skinned = false;
        if (!faceCorners) {
            skinned = skinning.ComputeSkinnedNormals(pose.skinningTransforms, &normals, time);
        } else {
            // ComputeSkinnedNormals handles one normal per point. For face corners the inputs of
            // UsdSkel's lower-level function are put together here: each corner finds its point
            // through faceVertexIndices, and the joint influences are those of that point.
            VtIntArray faceVertexIndices, jointIndices;
            VtVec3fArray points;
            VtFloatArray jointWeights;
            UsdGeomMesh(prim).GetFaceVertexIndicesAttr().Get(&faceVertexIndices, time);
            // Read for their count only, which tells how many points need influences.
            UsdGeomPointBased(prim).GetPointsAttr().Get(&points, time);
            VtMatrix4dArray transforms = pose.skinningTransforms;
            // Joint indices on the prim refer to the prim's own joint order, so the skeleton's
            // transforms are put in that order first. Without a mapper the two orders are the
            // same.
            if (const UsdSkelAnimMapperRefPtr &mapper = skinning.GetJointMapper())
                mapper->RemapTransforms(pose.skinningTransforms, &transforms);
            VtMatrix3dArray jointNormals(transforms.size());
            for (size_t i = 0; i < transforms.size(); ++i) jointNormals[i] = NormalMatrix(transforms[i]);
            // The order of the tests matters: the second fills the arrays the third reads. The
            // first asks for one normal per corner: a cube of 6 quads has 8 points but 24 corners
            // and needs 24 normals. With any other count the normals stay as they came.
            skinned = normals.size() == faceVertexIndices.size() &&
                      skinning.ComputeVaryingJointInfluences(points.size(), &jointIndices, &jointWeights, time) &&
                      UsdSkelSkinFaceVaryingNormals(skinning.GetSkinningMethod(),
                                                    NormalMatrix(skinning.GetGeomBindTransform(time)), jointNormals,
                                                    jointIndices, jointWeights,
                                                    skinning.GetNumInfluencesPerComponent(), faceVertexIndices,
                                                    normals);
        }
        // Normals that were not skinned are still in the prim's space, as in DeformPoints.
        if (!skinned) return;
        // The inverse transpose keeps normals perpendicular under uneven scaling: where skelToPrim
        // doubles x, a normal's x is halved. Lengths change with it, so each normal is normalized
        // again.
        const GfMatrix3d toPrim = NormalMatrix(pose.skelToPrim);
        for (GfVec3f &n : normals) n = GfVec3f(n * toPrim).GetNormalized();
    }

    // The times in `interval` at which the pose has samples of its own.
    void SampleTimes(const GfInterval &interval, std::vector<double> &times) const {
        // Each query replaces the contents of `found`, so results are appended to `times` one
        // query at a time. `times` may end up unsorted and with duplicates;
        // GetContributingSampleTimesForInterval sorts them out.
        std::vector<double> found;
        const UsdSkelAnimQuery &anim = skeleton.GetAnimQuery();
        if (anim && anim.GetJointTransformTimeSamplesInInterval(interval, &found))
            times.insert(times.end(), found.begin(), found.end());
        if (anim && shapes && anim.GetBlendShapeWeightTimeSamplesInInterval(interval, &found))
            times.insert(times.end(), found.begin(), found.end());
        for (const UsdAttribute &attribute : SkinningAttributes())
            if (attribute.GetTimeSamplesInInterval(interval, &found)) times.insert(times.end(), found.begin(), found.end());
    }
};

} // namespace

// All that FindBindings learned from the stage. It is replaced as a whole after an edit and not
// changed in place, while data sources handed out earlier share ownership of the Posed and Clock
// they use.
struct SkinningSceneIndex::Bindings {
    std::shared_ptr<Clock> clock;
    // Keyed by stage path, which is also the path GetPrim is asked for, because this filter sits
    // close behind the stage scene index.
    std::map<SdfPath, std::shared_ptr<const Posed>> posed;
    // SkelRoot and Skeleton prims, which take the data of plain prims.
    std::set<SdfPath> skeletonPrims;
};

namespace {

// A posed prim's points or normals: the input's values deformed at each
// sample time.
class PosedValues : public HdTypedSampledDataSource<VtVec3fArray> {
public:
    HD_DECLARE_DATASOURCE(PosedValues);

    VtValue GetValue(Time offset) override { return VtValue(GetTypedValue(offset)); }
    VtVec3fArray GetTypedValue(Time offset) override {
        // The undeformed values at the same offset, so animation of the points themselves is
        // combined with the pose. A missing value or one of another type gives an empty array.
        VtVec3fArray values = input->GetValue(offset).GetWithDefault<VtVec3fArray>();
        const UsdTimeCode time = clock->At(offset);
        if (normals) posed->DeformNormals(time, values, faceCorners);
        else posed->DeformPoints(time, values);
        return values;
    }
    bool GetContributingSampleTimesForInterval(Time start, Time end, std::vector<Time> *times) override {
        std::vector<Time> own;
        const bool inputVaries = input->GetContributingSampleTimesForInterval(start, end, &own);
        const UsdTimeCode now = clock->At(0.0f);
        // False tells Hydra that the value is constant over the interval. That also holds at the
        // default and earliest times, where Clock::At ignores offsets and the samples would share
        // one pose.
        if (!(inputVaries || posed->mightVary) || now.IsDefault() || now.IsEarliestTime()) return false;
        if (posed->mightVary) {
            std::vector<double> stage;
            posed->SampleTimes(GfInterval(now.GetValue() + start, now.GetValue() + end), stage);
            // Stage times become offsets from the scene's time: a key at 10.125 with the scene at
            // 10 becomes 0.125.
            for (const double t : stage) own.push_back(Time(t - now.GetValue()));
            // The interval's ends are added because the pose may move where no key falls. With
            // keys at 10 and 12, the scene at 11 and an interval of -0.25 to 0.25, no key lies
            // inside, yet samples at both ends still show the motion.
            own.push_back(start);
            own.push_back(end);
        }
        // The input's samples, the pose's and the two ends overlap freely; Hydra expects the times
        // in order, and unique works only on sorted ones.
        std::sort(own.begin(), own.end());
        own.erase(std::unique(own.begin(), own.end()), own.end());
        if (times) *times = std::move(own);
        return true;
    }

private:
    PosedValues(const HdSampledDataSourceHandle &input, std::shared_ptr<const Posed> posed,
                std::shared_ptr<const Clock> clock, bool normals, bool faceCorners)
        : input(input), posed(std::move(posed)), clock(std::move(clock)), normals(normals), faceCorners(faceCorners) {}

    HdSampledDataSourceHandle input;
    std::shared_ptr<const Posed> posed;
    // Shared with the scene index and read at each pull, so this data source follows SetTime
    // without being made anew.
    std::shared_ptr<const Clock> clock;
    bool normals, faceCorners;
};

// One primvar of a posed prim, its value posed.
class PosedPrimvar : public HdContainerDataSource {
public:
    HD_DECLARE_DATASOURCE(PosedPrimvar);

    TfTokenVector GetNames() override { return input->GetNames(); }
    HdDataSourceBaseHandle Get(const TfToken &name) override {
        // Only the value is replaced; interpolation, role and the rest come from the input.
        if (name == HdPrimvarSchemaTokens->primvarValue) return value;
        return input->Get(name);
    }

private:
    PosedPrimvar(const HdContainerDataSourceHandle &input, const HdDataSourceBaseHandle &value)
        : input(input), value(value) {}

    HdContainerDataSourceHandle input;
    HdDataSourceBaseHandle value;
};

// The primvars of a posed prim: points and normals posed, the skinning's
// own left out.
class PosedPrimvars : public HdContainerDataSource {
public:
    HD_DECLARE_DATASOURCE(PosedPrimvars);

    TfTokenVector GetNames() override {
        TfTokenVector names = input->GetNames();
        // Hidden because the pose is already in the points: a renderer that skins by these
        // primvars itself would deform them twice. Get refuses the same names, so listing and
        // lookup agree.
        names.erase(std::remove_if(names.begin(), names.end(), IsSkinningPrimvar), names.end());
        return names;
    }
    HdDataSourceBaseHandle Get(const TfToken &name) override {
        if (IsSkinningPrimvar(name)) return nullptr;
        HdDataSourceBaseHandle found = input->Get(name);
        if (name != HdTokens->points && name != HdTokens->normals) return found;
        const HdContainerDataSourceHandle primvar = HdContainerDataSource::Cast(found);
        // The schema accepts a null container and then has no value, so a missing primvar leaves
        // at the test below.
        HdPrimvarSchema schema(primvar);
        const HdSampledDataSourceHandle value = schema.GetPrimvarValue();
        // Indexed normals keep their pose: their values are not per point
        // or per corner.
        if (!value || schema.GetIndices()) return found;
        const TfToken interpolation =
            schema.GetInterpolation() ? schema.GetInterpolation()->GetTypedValue(0.0f) : TfToken();
        const bool normals = name == HdTokens->normals;
        const bool faceCorners = interpolation == HdPrimvarSchemaTokens->faceVarying;
        // Normals that are constant or per face belong to no single point or corner, so there are
        // no joint influences to pose them by.
        if (normals && !faceCorners && interpolation != HdPrimvarSchemaTokens->vertex &&
            interpolation != HdPrimvarSchemaTokens->varying)
            return found;
        // Corners are resolved through a mesh's faceVertexIndices, which other point-based prims
        // do not have.
        if (faceCorners && !posed->prim.IsA<UsdGeomMesh>()) return found;
        return PosedPrimvar::New(primvar, PosedValues::New(value, posed, clock, normals, faceCorners));
    }

private:
    PosedPrimvars(const HdContainerDataSourceHandle &input, std::shared_ptr<const Posed> posed,
                  std::shared_ptr<const Clock> clock)
        : input(input), posed(std::move(posed)), clock(std::move(clock)) {}
    static bool IsSkinningPrimvar(const TfToken &name) { return TfStringStartsWith(name.GetString(), "skel:"); }

    HdContainerDataSourceHandle input;
    std::shared_ptr<const Posed> posed;
    std::shared_ptr<const Clock> clock;
};

// A posed prim: the input's data, its primvars posed.
class PosedPrim : public HdContainerDataSource {
public:
    HD_DECLARE_DATASOURCE(PosedPrim);

    TfTokenVector GetNames() override { return input->GetNames(); }
    HdDataSourceBaseHandle Get(const TfToken &name) override {
        // Only the primvars are wrapped. The transform passes through unchanged, which is why
        // posed points are brought back to the prim's space.
        HdDataSourceBaseHandle found = input->Get(name);
        if (name != HdPrimvarsSchema::GetSchemaToken()) return found;
        const HdContainerDataSourceHandle primvars = HdContainerDataSource::Cast(found);
        return primvars ? PosedPrimvars::New(primvars, posed, clock) : found;
    }

private:
    PosedPrim(const HdContainerDataSourceHandle &input, std::shared_ptr<const Posed> posed,
              std::shared_ptr<const Clock> clock)
        : input(input), posed(std::move(posed)), clock(std::move(clock)) {}

    HdContainerDataSourceHandle input;
    std::shared_ptr<const Posed> posed;
    std::shared_ptr<const Clock> clock;
};

// Whether a SkelRoot lies above the prim.
bool UnderSkelRoot(UsdPrim prim) {
    // Begins at the parent, so a SkelRoot does not count as lying under itself.
    for (prim = prim.GetParent(); prim && !prim.IsPseudoRoot(); prim = prim.GetParent())
        if (prim.IsA<UsdSkelRoot>()) return true;
    return false;
}

// Walks the stage once and records two things: the SkelRoot and Skeleton prims, whose data GetPrim
// supplies itself, and the prims to be posed. The given clock is stored, not copied, so a rebuild
// can go on with the one that existing data sources hold.
std::shared_ptr<SkinningSceneIndex::Bindings> FindBindings(const UsdStageRefPtr &stage,
                                                           const std::shared_ptr<Clock> &clock) {
    auto bindings = std::make_shared<SkinningSceneIndex::Bindings>();
    bindings->clock = clock;
    UsdSkelCache cache;
    for (const UsdPrim &prim : stage->Traverse()) {
        // Recorded wherever the skeleton lies, even outside a SkelRoot; only bindings depend on
        // the roots.
        if (prim.IsA<UsdSkelSkeleton>()) bindings->skeletonPrims.insert(prim.GetPath());
        if (!prim.IsA<UsdSkelRoot>()) continue;
        bindings->skeletonPrims.insert(prim.GetPath());
        // An outer SkelRoot's bindings hold those of the roots it holds.
        if (UnderSkelRoot(prim)) continue;
        const UsdSkelRoot root(prim);
        std::vector<UsdSkelBinding> found;
        // A root whose bindings cannot be computed adds no posed prims, but it stays among the
        // skeleton prims recorded above.
        if (!cache.Populate(root, UsdPrimDefaultPredicate) ||
            !cache.ComputeSkelBindings(root, &found, UsdPrimDefaultPredicate))
            continue;
        for (const UsdSkelBinding &binding : found) {
            const UsdSkelSkeletonQuery skeleton = cache.GetSkelQuery(binding.GetSkeleton());
            if (!skeleton) continue;
            // Targets that are not point based have no points to deform, and those with neither
            // joints nor blend shapes would come out unchanged; both pass through this filter as
            // the input gives them.
            for (const UsdSkelSkinningQuery &skinning : binding.GetSkinningTargets())
                if (skinning && skinning.GetPrim().IsA<UsdGeomPointBased>() &&
                    (skinning.HasJointInfluences() || skinning.HasBlendShapes()))
                    bindings->posed[skinning.GetPrim().GetPath()] = std::make_shared<Posed>(skeleton, skinning);
        }
    }
    return bindings;
}

const HdDataSourceLocatorSet &PosedLocators() {
    // What a new time can change on a posed prim. Narrower than what DirtyAll sends, since an edit
    // may also change which primvars exist.
    static const HdDataSourceLocatorSet locators{HdPrimvarsSchema::GetPointsLocator(),
                                                 HdPrimvarsSchema::GetNormalsLocator()};
    return locators;
}

} // namespace

SkinningSceneIndexRefPtr SkinningSceneIndex::New(const HdSceneIndexBaseRefPtr &input, const UsdStageRefPtr &stage,
                                                 UsdTimeCode time) {
    return TfCreateRefPtr(new SkinningSceneIndex(input, stage, time));
}

SkinningSceneIndex::SkinningSceneIndex(const HdSceneIndexBaseRefPtr &input, const UsdStageRefPtr &stage,
                                       UsdTimeCode time)
    : HdKsForwardingSceneIndex(input), stage(stage),
      bindings(FindBindings(stage, std::make_shared<Clock>(time))) {
    // Listens to this stage alone, and through a weak pointer, so the registration does not keep
    // the scene index alive.
    stageKey = TfNotice::Register(TfCreateWeakPtr(this), &SkinningSceneIndex::StageChanged, UsdStageWeakPtr(stage));
}

SkinningSceneIndex::~SkinningSceneIndex() { TfNotice::Revoke(stageKey); }

HdSceneIndexPrim SkinningSceneIndex::GetPrim(const SdfPath &path) const {
    HdSceneIndexPrim prim = _GetInputSceneIndex()->GetPrim(path);
    // A reference of its own keeps these bindings alive to the end of the call, even if the member
    // is replaced meanwhile.
    const std::shared_ptr<const Bindings> current = bindings;
    if (current->skeletonPrims.count(path)) {
        const UsdPrim usdPrim = stage->GetPrimAtPath(path);
        if (!usdPrim) return prim;
        // The clock stands in for UsdImaging's stage globals: the new data source reads the time
        // from it and flags what varies there, which is how SetTime later knows what to dirty on
        // skeleton prims.
        const HdContainerDataSourceHandle own = UsdImagingDataSourcePrim::New(path, usdPrim, *current->clock);
        // In an overlay the first container wins, so the prim's own data cover the input's, and
        // the input fills in only what they lack.
        prim.dataSource = prim.dataSource ? HdOverlayContainerDataSource::New(own, prim.dataSource) : own;
        return prim;
    }
    if (!prim.dataSource) return prim;
    const auto posed = current->posed.find(path);
    // Wrapping costs little: nothing is deformed until a value is pulled.
    if (posed != current->posed.end()) prim.dataSource = PosedPrim::New(prim.dataSource, posed->second, current->clock);
    return prim;
}

SdfPathVector SkinningSceneIndex::GetChildPrimPaths(const SdfPath &path) const {
    // The stage scene index lists a prim's children with the prim's own
    // subprims, and the skeleton adapters warn that they have none each
    // time they are asked: the children of a skeleton prim are its USD
    // children, as the stage scene index takes them.
    if (bindings->skeletonPrims.count(path)) {
        SdfPathVector children;
        // A prim that is no longer on the stage gives an empty list.
        if (const UsdPrim prim = stage->GetPrimAtPath(path))
            for (const UsdPrim &child : prim.GetFilteredChildren(UsdPrimDefaultPredicate))
                children.push_back(child.GetPath());
        return children;
    }
    return _GetInputSceneIndex()->GetChildPrimPaths(path);
}

void SkinningSceneIndex::SetTime(UsdTimeCode time) {
    // An unchanged time must not dirty anything, since the client calls this before each
    // execution.
    if (time == bindings->clock->GetTime()) return;
    HdSceneIndexObserver::DirtiedPrimEntries dirtied;
    // The clock moves before the notice goes out: an observer that pulls data at once must already
    // get the new time.
    bindings->clock->SetTime(time, dirtied);
    // The clock reports the skeleton prims' data only; the posed prims are added here, without
    // those whose pose is constant.
    for (const auto &[path, posed] : bindings->posed)
        if (posed->mightVary) dirtied.emplace_back(path, PosedLocators());
    if (!dirtied.empty()) _SendPrimsDirtied(dirtied);
}

void SkinningSceneIndex::ApplyPendingUpdates() {
    if (!stageEdited) return;
    stageEdited = false;
    HdSceneIndexObserver::DirtiedPrimEntries dirtied;
    // The old bindings are dirtied before they are replaced: a prim that an edit has unbound must
    // be pulled again to lose its pose. The second call does the same for prims newly bound, and a
    // prim in both is listed twice.
    DirtyAll(*bindings, dirtied);
    bindings->clock->Forget();
    // The same clock is passed on, so the current time survives the rebuild. The notice is sent
    // last, when GetPrim already answers from the new bindings.
    bindings = FindBindings(stage, bindings->clock);
    DirtyAll(*bindings, dirtied);
    if (!dirtied.empty()) _SendPrimsDirtied(dirtied);
}

void SkinningSceneIndex::DirtyAll(const Bindings &of, HdSceneIndexObserver::DirtiedPrimEntries &dirtied) const {
    for (const auto &[path, posed] : of.posed)
        dirtied.emplace_back(path, HdDataSourceLocatorSet{HdPrimvarsSchema::GetDefaultLocator()});
    // GetPrim supplies these prims' whole data source, so any part of it may have changed.
    for (const SdfPath &path : of.skeletonPrims)
        dirtied.emplace_back(path, HdDataSourceLocatorSet::UniversalSet());
}

void SkinningSceneIndex::StageChanged(const UsdNotice::ObjectsChanged &, const UsdStageWeakPtr &) {
    // USD may send many notices for a series of edits, and a rebuild walks the whole stage.
    // Setting a flag turns ten edits between two executions into one rebuild.
    stageEdited = true;
}

} // namespace orvane::usd
