#pragma once
// SDK header: VOP/VOP_Language.h
// The shading language of a VOP network. Types a node states are first
// conditioned by its language: a language may stand one type for another.
// The fake's language keeps every type unless a test gives it a mapping.

#include "HDK_API.h"
#include "VOP/VOP_Types.h"

class HDK_API VOP_Language {
public:
    virtual ~VOP_Language() = default;
    virtual VOP_Type conditionType(VOP_Type type) const;
};
