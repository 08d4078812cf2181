#pragma once
// The camera Sprim. The base Sync reads the shutter interval.

#include "hd/HdSprim.h"

class USD_API HdCamera : public HdSprim {
public:
    enum DirtyBits : HdDirtyBits {
        Clean = 0,
        DirtyTransform = 1 << 0,
        DirtyParams = 1 << 1,
        DirtyClipPlanes = 1 << 2,
        DirtyWindowPolicy = 1 << 3,
        AllDirty = (1 << 4) - 1,
    };
    using HdSprim::HdSprim;
    ~HdCamera() override;
    // Reads "shutterOpen" and "shutterClose" (doubles) when the parameters
    // are dirty.
    void Sync(HdSceneDelegate *delegate, HdRenderParam *renderParam, HdDirtyBits *dirtyBits) override;
    HdDirtyBits GetInitialDirtyBitsMask() const override { return AllDirty; }
    double GetShutterOpen() const { return shutterOpen; }
    double GetShutterClose() const { return shutterClose; }

private:
    double shutterOpen = 0.0;
    double shutterClose = 0.0;
};
