#pragma once
// A volume's field as Hydra keeps it: a Bprim ("openvdbAsset") at the field
// prim's path. The volume prim reads the field's file and grid itself when
// it loads its grids (HdKsVolumeField.h); the field only tells the volumes
// that read it when its file or placement changed, so that they load again.

#include <pxr/imaging/hd/field.h>

class HdKsRenderState;

class HdKsField : public PXR_NS::HdField {
public:
    HdKsField(const PXR_NS::SdfPath &id, HdKsRenderState &state) : HdField(id), state(state) {}
    ~HdKsField() override;
    void Sync(PXR_NS::HdSceneDelegate *delegate, PXR_NS::HdRenderParam *renderParam,
              PXR_NS::HdDirtyBits *dirtyBits) override;
    PXR_NS::HdDirtyBits GetInitialDirtyBitsMask() const override { return AllDirty; }

private:
    HdKsRenderState &state;
    bool synced = false;
};
