/*
 * Builds the render core, its post-processor and the render thread once for each delegate, then
 * serves as the factory through which Hydra makes and frees prims. New prims receive the shared
 * state, and most also the core's scene, so they write to the core directly rather than through
 * the delegate. The supported-type lists and the Create methods must agree, since Hydra asks only
 * for listed types. Creating an sprim, or destroying an rprim, sprim or bprim, calls StopRender on
 * the thread first. Teardown runs in a fixed order because the parts hold plain pointers to one
 * another.
 */
#include "HdKsRenderDelegate.h"

#include "HdKsBasisCurves.h"
#include "HdKsCamera.h"
#include "HdKsField.h"
#include "HdKsInstancer.h"
#include "HdKsLight.h"
#include "HdKsMaterial.h"
#include "HdKsMesh.h"
#include "HdKsPoints.h"
#include "HdKsRenderBuffer.h"
#include "HdKsRenderPass.h"
#include "HdKsRenderThread.h"
#include "HdKsRuntime.h"
#include "HdKsTokens.h"
#include "HdKsVolume.h"

#include "RenderCore/PostProcessor.h"
#include "RenderCore/RenderCore.h"
#include "RenderCore/RenderCoreRemote.h"
#include "Scene/Scene.h"

#include <pxr/base/tf/diagnostic.h>
#include <pxr/imaging/hd/extComputation.h>
#include <pxr/imaging/hd/tokens.h>

#include "Internal/Logger.h"
#include <new>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {
const TfToken &karmaSkyDomeLight = HdKsTokens().karmaSkyDomeLight;
// GetSupportedBprimTypes and CreateBprim share this token, so the type offered to Hydra is exactly
// the one that yields an HdKsField.
const TfToken openvdbAsset("openvdbAsset");

// Feeds both the supported sprim lists and IsLightType, so a type added here is at once offered to
// Hydra and created as an HdKsLight. Karma's sky dome is not among Hydra's own tokens and is added
// separately in both places.
const TfTokenVector &LightTypes() {
    static const TfTokenVector types{HdPrimTypeTokens->domeLight,   HdPrimTypeTokens->rectLight,
                                     HdPrimTypeTokens->simpleLight, HdPrimTypeTokens->sphereLight,
                                     HdPrimTypeTokens->diskLight,   HdPrimTypeTokens->distantLight,
                                     HdPrimTypeTokens->cylinderLight};
    return types;
}
bool IsLightType(const TfToken &type) {
    for (const TfToken &light : LightTypes())
        if (light == type) return true;
    return type == karmaSkyDomeLight;
}
} // namespace

// Starts with no settings from the host; later ones arrive through SetRenderSetting.
HdKsRenderDelegate::HdKsRenderDelegate(const std::string &backend, bool preview, bool remote)
    : backendName(backend), previewMode(preview) {
    SetUp(remote);
}

HdKsRenderDelegate::HdKsRenderDelegate(const std::string &backend, const HdRenderSettingsMap &settings, bool preview,
                                       bool remote)
    : HdRenderDelegate(settings), backendName(backend), previewMode(preview) {
    SetUp(remote);
    // Handing the map to the base class only stores it; this loop sends each entry through this
    // class's SetRenderSetting, which is why SetUp has to come first. The map is unordered, so no
    // setting may count on another having been applied before it.
    for (const auto &[key, value] : settings) SetRenderSetting(key, value);
}

void HdKsRenderDelegate::SetUp(bool remote) {
    orvane::logger::debug("HdOrvane: creating a render delegate on the {} backend", backendName);
    resourceRegistry = std::make_shared<HdResourceRegistry>();
    // Comes before either kind of core is constructed, and is matched by DelegateGone at the end
    // of the destructor.
    HdKsRuntime::InitializeCore(backendName);
    if (remote) {
        renderCore = std::make_unique<orvane::RenderCoreRemote>(orvane::INTEGRATOR_TYPE(0));
        renderCore->GetRenderSettingInterface().setBool("jit", true);
        renderCore->GetRenderSettingInterface().setBool("sync", false);
    } else {
        renderCore = std::make_unique<orvane::RenderCore>(orvane::INTEGRATOR_TYPE(0));
    }
    state.SetViewportSize(0, 0);
    postProcessor = std::make_unique<orvane::PostProcessor>();
    // The core gets a plain pointer while the delegate keeps ownership, so the post-processor must
    // outlive the core.
    renderCore->SetProgressiveProcessor(postProcessor.get());
    scene = renderCore->GetScene();
    // Made last because it takes the core's pointer and the state, which must both be ready by
    // then.
    renderThread = std::make_unique<HdKsRenderThread>(renderCore.get(), state);
}

// The thread goes before the core it points to, and the core before the post-processor it points
// to. The second step needs the explicit reset: members are destroyed in reverse order of
// declaration, which would free the post-processor first. DelegateGone follows once the core is
// gone.
HdKsRenderDelegate::~HdKsRenderDelegate() {
    renderThread->StopRender();
    renderThread.reset();
    renderCore.reset();
    resourceRegistry.reset();
    terminalSceneIndex.Reset();
    postProcessor.reset();
    HdKsRuntime::DelegateGone();
}

// The preview list alone keeps curves, points and volumes out of a preview; CreateRprim does not
// look at the mode. The lists are static because callers get a reference.
const TfTokenVector &HdKsRenderDelegate::GetSupportedRprimTypes() const {
    static const TfTokenVector normal{HdPrimTypeTokens->mesh, HdPrimTypeTokens->basisCurves, HdPrimTypeTokens->points,
                                      HdPrimTypeTokens->volume};
    static const TfTokenVector preview{HdPrimTypeTokens->mesh};
    return previewMode ? preview : normal;
}

const TfTokenVector &HdKsRenderDelegate::GetSupportedSprimTypes() const {
    // Both list Karma's sky dome: Hydra asks a delegate only for the prim
    // types it lists, and both make a light of it. Both take the scene
    // delegate's computations (Hydra's own prim, run on the CPU when a prim
    // reads a computed primvar): UsdImaging poses skinned prims with them.
    static const TfTokenVector normal = [] {
        TfTokenVector types{HdPrimTypeTokens->camera, HdPrimTypeTokens->material};
        types.insert(types.end(), LightTypes().begin(), LightTypes().end());
        types.push_back(karmaSkyDomeLight);
        types.push_back(HdPrimTypeTokens->extComputation);
        return types;
    }();
    // Differs from the normal list only in leaving out materials, so Hydra creates no material
    // prims for a preview.
    static const TfTokenVector preview = [] {
        TfTokenVector types{HdPrimTypeTokens->camera};
        types.insert(types.end(), LightTypes().begin(), LightTypes().end());
        types.push_back(karmaSkyDomeLight);
        types.push_back(HdPrimTypeTokens->extComputation);
        return types;
    }();
    return previewMode ? preview : normal;
}

const TfTokenVector &HdKsRenderDelegate::GetSupportedBprimTypes() const {
    static const TfTokenVector types{HdPrimTypeTokens->renderBuffer, openvdbAsset};
    return types;
}

// Progress is the finished share of the target sample count: 32 of 128 samples gives 25 percent.
VtDictionary HdKsRenderDelegate::GetRenderStats() const {
    VtDictionary stats;
    const float percent = static_cast<float>(renderThread->DoneCount()) /
                          static_cast<float>(renderThread->targetSampleCount.load()) * 100.0f;
    stats["percentDone"] = VtValue(percent);
    stats["totalClockTime"] = VtValue(renderThread->ElapsedSeconds());
    // The manifests, which map names to ids, are reported only once the target is reached. The
    // test is >= so that a count past the target still passes. The conversion entry says that ids
    // are 32-bit integers stored as the bits of a float, which is how HdKsRenderBuffer reads its
    // id AOVs.
    if (percent >= 100.0f) {
        stats["cryptomatte/0000000/name"] = VtValue(std::string("prim_id"));
        stats["cryptomatte/0000000/conversion"] = VtValue(std::string("uint32_to_float32"));
        stats["cryptomatte/0000000/hash"] = VtValue(std::string("MurmurHash3_32"));
        stats["cryptomatte/0000000/manifest"] = VtValue(scene->GetPrimManifest());
        stats["cryptomatte/1111111/name"] = VtValue(std::string("material_id"));
        stats["cryptomatte/1111111/conversion"] = VtValue(std::string("uint32_to_float32"));
        stats["cryptomatte/1111111/hash"] = VtValue(std::string("MurmurHash3_32"));
        stats["cryptomatte/1111111/manifest"] = VtValue(scene->GetMaterialManifest());
    }
    return stats;
}

// There is no separate paused state: this is the same StopRender that the Destroy methods use.
bool HdKsRenderDelegate::Pause() {
    renderThread->StopRender();
    return true;
}

HdRenderPassSharedPtr HdKsRenderDelegate::CreateRenderPass(HdRenderIndex *index, const HdRprimCollection &collection) {
    return std::make_shared<HdKsRenderPass>(index, collection);
}

HdInstancer *HdKsRenderDelegate::CreateInstancer(HdSceneDelegate *delegate, const SdfPath &id) {
    return new HdKsInstancer(delegate, id, state);
}

void HdKsRenderDelegate::DestroyInstancer(HdInstancer *instancer) { delete instancer; }

HdRprim *HdKsRenderDelegate::CreateRprim(const TfToken &type, const SdfPath &id) {
    // With std::nothrow a failed allocation of the object gives null, the same result as an
    // unknown type; anything the constructor allocates itself can still throw.
    if (type == HdPrimTypeTokens->mesh) return new (std::nothrow) HdKsMesh(scene, state, id);
    if (type == HdPrimTypeTokens->basisCurves) return new HdKsBasisCurves(scene, state, id);
    if (type == HdPrimTypeTokens->points) return new (std::nothrow) HdKsPoints(scene, state, id);
    if (type == HdPrimTypeTokens->volume) return new (std::nothrow) HdKsVolume(id, scene, state);
    TF_CODING_ERROR("Unknown Rprim type=%s id=%s", type.GetText(), id.GetText());
    return nullptr;
}

void HdKsRenderDelegate::DestroyRprim(HdRprim *rprim) {
    if (!rprim) return;
    renderThread->StopRender();
    delete rprim;
}

HdSprim *HdKsRenderDelegate::CreateSprim(const TfToken &type, const SdfPath &id) {
    // Runs before the type is examined, so a request for an unknown type stops the render as well.
    renderThread->StopRender();
    if (type == HdPrimTypeTokens->camera) return new HdKsCamera(id, scene, state);
    if (type == HdPrimTypeTokens->material) return new HdKsMaterial(scene, state, id);
    // One class serves all the light types, so the type is passed on to tell them apart.
    if (IsLightType(type)) return new HdKsLight(id, type, scene, state);
    if (type == HdPrimTypeTokens->extComputation) return new HdExtComputation(id);
    TF_CODING_ERROR("Unknown Sprim Type %s", type.GetText());
    return nullptr;
}

// A null sprim still stops the render, unlike in DestroyRprim and DestroyBprim, which return
// early; deleting null does nothing.
void HdKsRenderDelegate::DestroySprim(HdSprim *sprim) {
    renderThread->StopRender();
    delete sprim;
}

HdBprim *HdKsRenderDelegate::CreateBprim(const TfToken &type, const SdfPath &id) {
    if (type == HdPrimTypeTokens->renderBuffer) return new HdKsRenderBuffer(id, state);
    if (type == openvdbAsset) return new HdKsField(id, state);
    TF_CODING_ERROR("Unknown Bprim type=%s id=%s", type.GetText(), id.GetText());
    return nullptr;
}

void HdKsRenderDelegate::DestroyBprim(HdBprim *bprim) {
    if (!bprim) return;
    renderThread->StopRender();
    // The buffer leaves the shared state before it is deleted, so the state keeps no pointer to
    // freed memory. For an HdKsField the cast gives null and this step is skipped.
    if (auto *buffer = dynamic_cast<HdKsRenderBuffer *>(bprim)) state.RemoveRenderBuffer(buffer);
    delete bprim;
}

// Hydra calls this after syncing prims and before the render passes execute; only a flag in the
// shared state is raised here.
void HdKsRenderDelegate::CommitResources(HdChangeTracker *) { state.resourcesCommitted = true; }

TfToken HdKsRenderDelegate::GetMaterialBindingPurpose() const { return HdTokens->full; }

// Hydra reads this list in descending order of preference, so the order matters: a material with
// both an mtlx and a glslfx network is taken from mtlx.
TfTokenVector HdKsRenderDelegate::GetMaterialRenderContexts() const {
    static const TfTokenVector contexts{TfToken("mtlx"), TfToken("mdl"),    TfToken("ks"),     TfToken("arnold"),
                                        TfToken("ruv"),  TfToken("karma"),  TfToken("orv"),    TfToken("orvane"),
                                        TfToken("glslfx"), TfToken("VEX")};
    return contexts;
}

TfTokenVector HdKsRenderDelegate::GetShaderSourceTypes() const { return GetMaterialRenderContexts(); }

// The same answer for any AOV name: four 32-bit floats, cleared to zero. In this format
// HdKsRenderBuffer copies the core's pixels without conversion, 16 bytes each, so id bits survive
// unchanged.
HdAovDescriptor HdKsRenderDelegate::GetDefaultAovDescriptor(const TfToken &) const {
    return HdAovDescriptor(HdFormatFloat32Vec4, false, VtValue(GfVec4f(0.0f, 0.0f, 0.0f, 0.0f)));
}

void HdKsRenderDelegate::SetTerminalSceneIndex(const HdSceneIndexBaseRefPtr &index) {
    HdRenderDelegate::SetTerminalSceneIndex(index);
    // Holding a reference keeps the scene index alive until the destructor releases it.
    terminalSceneIndex = index;
}
