/*
 * An MArrayBase of MFloatVector that adds only the inherited constructors.
 */
#pragma once
// SDK header: maya/MFloatVectorArray.h
#include "maya/MArrayBase.h"
#include "maya/MFloatVector.h"
class MFloatVectorArray : public MArrayBase<MFloatVector> {
    using MArrayBase::MArrayBase;
};
