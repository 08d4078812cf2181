#include "Integrator/Internal/Kernels/Path/PathContext.h"

#include "Integrator/Internal/CameraModel/CameraModel.h"
#include "Integrator/Internal/IntegratorImpl.h"
#include "Integrator/Internal/Kernels/Path/CameraRaySplats.h"
#include "Integrator/Internal/Kernels/Path/DepthRecord.h"
#include "Integrator/IntegratorOptions.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/MaterialHandler/BakedClosures.h"
#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"
#include "Integrator/Internal/RayTracer/RayTracer.h"
#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceWalker.h"
#include "Integrator/Internal/SurfaceEvaluator/SurfaceEvaluator.h"
#include "Integrator/Internal/VisibilityTester/VisibilityTester.h"
#include "Internal/AOVNames.h"
#include "Internal/Records/DeviceResource.h"

#include <algorithm>

namespace orvane {

namespace {

PathAOVSlots::Feature FeatureSlot(const AOVAccessor &aovs, const std::string &name) {
    return {aovs.Find(name), aovs.HasCustomResolution(name)};
}

PathAOVSlots FindSlots(const AOVAccessor &aovs) {
    PathAOVSlots s;
    s.beauty = aovs.Find("beauty");
    s.albedo = aovs.Find(AOVName(AOV_ALBEDO));
    s.background = aovs.Find("background");
    s.diffuseEmission = aovs.Find(kDiffuseEmissionAOV);
    s.specularEmission = aovs.Find(kSpecularEmissionAOV);
    s.depth = FeatureSlot(aovs, AOVName(AOV_DEPTH));
    s.albedoFeature = FeatureSlot(aovs, AOVName(AOV_ALBEDO));
    s.tangent = FeatureSlot(aovs, kTangentAOV);
    s.uv = FeatureSlot(aovs, kUvAOV);
    s.bary = FeatureSlot(aovs, kBarycentricAOV);
    s.rayDir = FeatureSlot(aovs, kRayDirectionAOV);
    s.facing = FeatureSlot(aovs, kFacingAOV);
    s.p = FeatureSlot(aovs, AOVName(AOV_P));
    s.roughness = FeatureSlot(aovs, kRoughnessAOV);
    s.normal = FeatureSlot(aovs, AOVName(AOV_NORMAL));
    return s;
}

// Whether some light of the sampler is a mesh light: the emission of its
// triangles is read at the hit's uv (RecordSurfaceEmission).
bool HasMeshLight(const PathContext &c) {
    if (c.lightSampler == nullptr) return false;
    for (uint32_t i = 0; i < c.config.lightCount; ++i) {
        LightShapeClosure shape{};
        if (c.lightSampler->FillLightShape(i, c.resource, shape) == LIGHT_MESH) return true;
    }
    return false;
}

// The parts of the shading record a surface hit's steps read: the
// materials' (all, without a handler that can tell), the first hit's uv
// AOV, the emission of mesh lights.
unsigned RecordPartsRead(const PathContext &c) {
    if (c.materialHandler == nullptr) return kRecordAll;
    unsigned parts = kRecordTriangle | c.materialHandler->RecordReads();
    if (c.aovSlots.uv.slot || HasMeshLight(c)) parts |= kRecordUV;
    return parts;
}

ComponentPathLayout LayoutOf(const PathContext &c) {
    ComponentPathLayout layout;
    layout.camera = c.cameraModel != nullptr ? c.cameraModel->PathStateBytes() : 0u;
    layout.walker = c.subsurfaceWalker != nullptr ? c.subsurfaceWalker->PathStateBytes() : 0u;
    layout.evaluator = c.surfaceEvaluator != nullptr ? c.surfaceEvaluator->PathStateBytes() : 0u;
    layout.volume = c.volumeHandler != nullptr ? static_cast<uint32_t>(sizeof(RayVolumeState)) : 0u;
    return layout;
}

// The stages the paths of this context need (PathShape.h).
unsigned ShapeOf(const PathContext &c, const IntegratorOptions &options) {
    if (!options.leanPaths) return kGeneralPathShape;
    const PathAOVSlots &a = c.aovSlots;
    const bool aovs = a.albedo || a.background || a.diffuseEmission || a.specularEmission || a.depth.slot ||
                      a.albedoFeature.slot || a.tangent.slot || a.uv.slot || a.bary.slot || a.rayDir.slot ||
                      a.facing.slot || a.p.slot || a.roughness.slot || a.normal.slot;
    unsigned shape = kGeneralPathShape;
    if (c.volumeHandler == nullptr) shape &= ~unsigned{kShapeMedia};
    if (!aovs) shape &= ~unsigned{kShapeAOVs};
    if (c.config.loneLight != kNoLoneLight) shape &= ~unsigned{kShapeLightChoice};
    if (c.bakedClosures != nullptr && c.bakedClosures->AnyBaked()) shape &= ~unsigned{kShapeMaterialPlans};
    return shape;
}

} // namespace

PathContext::PathContext(const IntegratorImpl &integrator, const DeviceResource *resource,
                                     const IntegratorOptions &options)
    : resource{resource},
      recorder{resource, options},
      shadingTable{resource ? &resource->geometry : nullptr},
      profiler{integrator.GetProfiler()},
      lcgSampler{integrator.GetLCGSampler()},
      pathSampler{integrator.GetPathSampler()},
      lightSampler{integrator.GetLightSampler()},
      cameraModel{integrator.GetCameraModel()},
      surfaceEvaluator{integrator.GetSurfaceEvaluator()},
      volumeHandler{integrator.GetVolumeHandler()},
      rayTracer{integrator.GetRayTracer()},
      subsurfaceWalker{integrator.GetSubsurfaceWalker()},
      materialHandler{integrator.GetMaterialHandler()},
      visibilityTester{integrator.GetVisibilityTester()} {
    PathConfig &c = config;
    c.motionBlur = options.motionBlur;
    c.arnoldStyle = options.arnoldStyle;
    c.adaptiveSampling = options.adaptiveSampling;
    c.denoise = options.denoise;
    c.lightingAvailable = lightSampler != nullptr && lightSampler->LightingAvailable();
    c.lightCount = lightSampler != nullptr ? lightSampler->LightCount() : 0u;
    c.lightChoiceAroundFill = c.lightingAvailable && materialHandler != nullptr && !materialHandler->ReadsLightSample();
    c.overwriteRay = rayTracer != nullptr && rayTracer->OverwriteRay();
    // A negative depth from a host counts as 0: every path ends at its first
    // hit. A path counts its rough bounces in 8 bits (DepthRecord), so 255 is
    // the deepest it can be held to: a larger limit would never be reached,
    // and a path in a medium that absorbs nothing would scatter for ever.
    c.depth = std::min(static_cast<uint32_t>(std::max(options.depth, 0)), DepthRecord<compute::uint4>::kCountMask);
    c.auxLimit = AuxiliaryBounceLimit(c.depth);
    c.glossyFilter = options.glossyFilter;
    c.shadowBias = options.shadowBias;
    c.filterType = options.filterType;
    c.filterSize = options.filterSize;
    pixelFilter = IntegratorImpl::ImportanceSampleFilter(c.filterType, c.filterSize);
    opacityMaterials = OpacityMaterials{resource};
    c.opacity = opacityMaterials.Any() && materialHandler != nullptr;
    c.shadowRaysDrawNothing = visibilityTester != nullptr && visibilityTester->DrawsNothing() && volumeHandler == nullptr;
    aovSlots = FindSlots(recorder.Accessor());
    c.recordParts = RecordPartsRead(*this);
    splats = CameraRaySplats::Create(resource);
    componentLayout = LayoutOf(*this);
    // The lone light is sampled directly only by kernels built for it.
    if (options.leanPaths && c.lightingAvailable) c.loneLight = lightSampler->LoneLight();
    bakedClosures = materialHandler != nullptr ? materialHandler->Baked() : nullptr;
    shape = ShapeOf(*this, options);
}

} // namespace orvane
