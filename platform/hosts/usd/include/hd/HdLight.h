/*
 * Base for light Sprims with their own dirty bits; the same bit values mean other things for other
 * prim types.
 */
#pragma once
#include "hd/HdSprim.h"

class USD_API HdLight : public HdSprim {
public:
    enum DirtyBits : HdDirtyBits {
        Clean = 0,
        DirtyTransform = 1 << 0,
        DirtyParams = 1 << 1,
        DirtyShadowParams = 1 << 2,
        DirtyCollection = 1 << 3,
        AllDirty = (1 << 4) - 1,
    };
    using HdSprim::HdSprim;
    ~HdLight() override;
};
