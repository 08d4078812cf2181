/*
 * Keeps one volume prim's bound, grid assets and optional light in the core scene in step with
 * Hydra. The constructor finds or adds the bound. Sync gathers the prim's values from the delegate
 * first, then takes the scene lock and an editing guard to write them, loading dirty fields' grids
 * under that lock. Finalize only requests removal through the render state. The prim's path string
 * ties it together: it names the bound, prefixes the assets and light, and is what
 * state.fieldVolumes stores for each field.
 */
#include "HdKsVolume.h"

#include "HdKsConvert.h"
#include "HdKsRenderState.h"
#include "HdKsRendererAttributes.h"
#include "HdKsTokens.h"
#include "HdKsVolumeField.h"

#include "Integrator/DataHub.h"
#include "Scene/Light.h"
#include "Scene/Scene.h"
#include "Scene/VolumeAsset.h"
#include "Scene/VolumeBound.h"

#include <pxr/imaging/hd/sceneDelegate.h>
#include <pxr/imaging/hd/tokens.h>

PXR_NAMESPACE_USING_DIRECTIVE

using HdKsConvert::Or;

// The scene pointer and the state reference are kept without ownership, so both must outlive this
// object.
HdKsVolume::HdKsVolume(const SdfPath &id, orvane::Scene *scene, HdKsRenderState &state)
    : HdVolume(id), scene(scene), state(state) {
    // A prim made again before the render thread removed the old bound
    // keeps that bound: its removal is withdrawn.
    HdKsSceneLock lock(state);
    const std::string &name = id.GetString();
    bound = scene->GetVolumeBound(name);
    if (!bound) {
        bound = std::make_shared<orvane::VolumeBound>(name);
        // The core finds the grids under the bound's asset name, "/" and the
        // grid's role ("density", ...): Sync names each field's asset so.
        bound->asset = name;
        auto guard = scene->BeginEditing();
        scene->AddVolumeBound(bound);
    }
    state.CancelRemoval(name);
}

// Leaves the scene and the render state alone: taking the bound and the light out is requested in
// Finalize, which has to run first.
HdKsVolume::~HdKsVolume() = default;

const TfTokenVector &HdKsVolume::GetBuiltinPrimvarNames() const {
    static const TfTokenVector none;
    return none;
}

void HdKsVolume::Sync(HdSceneDelegate *delegate, HdRenderParam *, HdDirtyBits *dirtyBits, const TfToken &) {
    const HdKsTokensType &tokens = HdKsTokens();
    // Visibility marked only because the prim is time-varying changes nothing.
    if (*dirtyBits == 0 || *dirtyBits == (HdChangeTracker::DirtyVisibility | HdChangeTracker::Varying)) return;
    const SdfPath &id = GetId();
    const std::string &name = id.GetString();

    const bool visibilityDirty = HdChangeTracker::IsVisibilityDirty(*dirtyBits, id);
    if (visibilityDirty) _UpdateVisibility(delegate, dirtyBits);
    // The fallback true is never written: the mask further down is set only under the same flag.
    // The identity transform and the empty field list are guarded likewise.
    const bool visible = visibilityDirty ? delegate->GetVisible(id) : true;
    const bool transformDirty = HdChangeTracker::IsTransformDirty(*dirtyBits, id);
    GfMatrix4d transform(1.0);
    if (transformDirty) {
        // The volume is placed where it is at the shutter's opening.
        const HdKsShutter shutter = state.shutter.Current();
        const HdKsShutterSamples<GfMatrix4d> keys = HdKsShutterSampling::Transform(delegate, id, shutter);
        if (keys.count > 0) transform = keys.open;
        // Motion is reported only when the two keys really differ; equal opening and closing
        // matrices count as still.
        state.shutter.Sampled(id, HdKsShutterState::PrimKind::Rprim, shutter, keys.moving && keys.close != keys.open);
    }
    const bool fieldsDirty = (*dirtyBits & HdChangeTracker::DirtyVolumeField) != 0;
    const HdVolumeFieldDescriptorVector fields =
        fieldsDirty ? delegate->GetVolumeFieldDescriptors(id) : HdVolumeFieldDescriptorVector();
    // These four are read on every sync, whatever the dirty bits say, because the material and
    // light steps below run unconditionally.
    const SdfPath material = delegate->GetMaterialId(id);
    const VtValue isLight = HdKsRendererAttribute(delegate, id, tokens.geometryLight);
    const VtValue visibleLight = HdKsRendererAttribute(delegate, id, tokens.visibleGeometryLight);
    const VtValue intensity = HdKsRendererAttribute(delegate, id, tokens.lightIntensity);

    // The lock comes before the guard, as in the constructor, so on leaving the guard ends first,
    // while the lock is still held.
    HdKsSceneLock lock(state);
    auto guard = scene->BeginEditing();
    scene->MarkGeometryModified(name, orvane::Scene::GEOM_ALL);
    state.Raise(HdKsRenderState::DirtyVolumes);
    if (fieldsDirty) {
        // The old entries go before the new ones are added, so a field the prim has dropped no
        // longer lists this volume. Going from fields A and B to B alone takes the name out of A's
        // set and puts it back into B's.
        for (const std::string &field : fieldPaths) state.fieldVolumes[field].erase(name);
        fieldPaths.clear();
        for (const HdVolumeFieldDescriptor &field : fields) {
            fieldPaths.push_back(field.fieldId.GetString());
            state.fieldVolumes[field.fieldId.GetString()].insert(name);
        }
    }
    if (visibilityDirty) bound->SetVisibilityMask(orvane::RAY_MASK(visible ? 0xFF : 0x00));
    if (transformDirty) bound->motionTransforms[0.0f] = HdKsConvert::ToTransformMatrix(transform);

    // One placement for all fields: the last grid loaded sets the extent.
    HdKsGridPlacement placement;
    // Without a field change the list is empty, so no grid is loaded again and the bound keeps its
    // earlier scale.
    for (const HdVolumeFieldDescriptor &field : fields) {
        // A field's role is the name of the volume's relationship to it
        // (field:density names "density"), wherever its prim lies and
        // whatever it is called.
        auto asset = std::make_shared<orvane::VolumeAsset>(name + "/" + field.fieldName.GetString());
        // The kind is preset because a failed load leaves it untouched; such an asset still goes
        // to the scene, as a float volume without data.
        asset->kind = orvane::VolumeAsset::NANOVDB_FLOAT;
        HdKsLoadFieldGrid(delegate, field, placement, *asset);
        if (asset->kind == orvane::VolumeAsset::NANOVDB_VEC3F) orvane::DataHub::SetDistortionVolume(bound, asset);
        else scene->AddVolumeAsset(asset);
    }
    // The box stays empty when no grid was loaded, and the former scale is then kept.
    if (!fields.empty() && !placement.box.empty()) {
        // Only the difference of the two corners counts, so the grid's translation drops out. With
        // voxels of 0.1 and a box from -1 to 10, the corners lie at -0.1 and 1.0 and the scale is
        // 1.1.
        const openvdb::Vec3d hi = placement.transform->indexToWorld(placement.box.max());
        const openvdb::Vec3d lo = placement.transform->indexToWorld(placement.box.min());
        bound->boundScale = {float(hi[0] - lo[0]), float(hi[1] - lo[1]), float(hi[2] - lo[2])};
    }
    bound->materialId = material.GetString();
    _UpdateInstancer(delegate, dirtyBits);

    if (Or(isLight, false)) {
        volumeLight = orvane::Light::CreateLight(LightName(name));
        volumeLight->type = orvane::Light::VOLUME;
        volumeLight->sourceId = name;
        volumeLight->intensity = Or(intensity, 0.0f);
        bound->SetVisibilityMask(orvane::RAY_MASK(Or(visibleLight, false) ? 0x21 : 0x20));
        scene->AddLight(volumeLight);
        // Switching the light off and on again before the removal is carried out would otherwise
        // lose the new light, which has the same name.
        state.CancelRemoval(volumeLight->name);
    } else if (volumeLight) {
        state.Raise(HdKsRenderState::DirtyLights);
        state.RequestRemoval(volumeLight->name, RemovalKind::Light);
        // Dropping the pointer makes the request a single one: later syncs without the attribute
        // skip this branch.
        volumeLight.reset();
    }
    *dirtyBits = 0;
}

void HdKsVolume::Finalize(HdRenderParam *renderParam) {
    {
        HdKsSceneLock lock(state);
        state.Raise(HdKsRenderState::DirtyVolumes);
        state.RequestRemoval(bound->id, RemovalKind::VolumeBound);
        // A later change of a field must not lead back to this volume.
        for (const std::string &field : fieldPaths) state.fieldVolumes[field].erase(GetId().GetString());
        if (volumeLight) {
            state.Raise(HdKsRenderState::DirtyLights);
            state.RequestRemoval(volumeLight->name, RemovalKind::Light);
        }
    }
    // The inner block has released the scene lock by now, so the base class runs without it.
    HdVolume::Finalize(renderParam);
}
