/*
 * Base for point Rprims, which adds its own list of built-in primvar names.
 */
#pragma once
#include "hd/HdRprim.h"

class USD_API HdPoints : public HdRprim {
public:
    using HdRprim::HdRprim;
    ~HdPoints() override;
    TfTokenVector const &GetBuiltinPrimvarNames() const override;
};
