#pragma once
#include "hd/HdRprim.h"

class USD_API HdVolume : public HdRprim {
public:
    using HdRprim::HdRprim;
    ~HdVolume() override;
    // A volume has no builtin primvars: its data comes from its fields.
    TfTokenVector const &GetBuiltinPrimvarNames() const override;
};
