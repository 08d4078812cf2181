/*
 * Names a set of Rprims for a render pass to draw.
 */
#pragma once
#include "tf/TfToken.h"

class HdRprimCollection {
public:
    HdRprimCollection() = default;
    explicit HdRprimCollection(TfToken name) : name(std::move(name)) {}
    const TfToken &GetName() const { return name; }

private:
    TfToken name;
};
