/*
 * Base for material Sprims with two dirty bits.
 */
#pragma once
#include "hd/HdSprim.h"

class USD_API HdMaterial : public HdSprim {
public:
    enum DirtyBits : HdDirtyBits {
        Clean = 0,
        DirtyParams = 1 << 2,
        DirtyResource = 1 << 3,
        /* The flags start at bit 2, so this is 4 | 8 = 12. */
        AllDirty = DirtyParams | DirtyResource,
    };
    using HdSprim::HdSprim;
    ~HdMaterial() override;
};
