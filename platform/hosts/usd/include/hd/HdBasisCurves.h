/*
 * Base for curve Rprims, which adds its own list of built-in primvar names.
 */
#pragma once
#include "hd/HdRprim.h"

class USD_API HdBasisCurves : public HdRprim {
public:
    using HdRprim::HdRprim;
    ~HdBasisCurves() override;
    TfTokenVector const &GetBuiltinPrimvarNames() const override;
};
