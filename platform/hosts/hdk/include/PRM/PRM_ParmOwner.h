#pragma once
// SDK header: PRM/PRM_ParmOwner.h
// The base of everything that owns parameters.

#include "HDK_API.h"

class HDK_API PRM_ParmOwner {
public:
    virtual ~PRM_ParmOwner() = default;
};
