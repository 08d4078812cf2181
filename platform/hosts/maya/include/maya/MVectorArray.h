/*
 * Gives arrays of vectors the shared array base's constructors and behaviour.
 */
#pragma once
// SDK header: maya/MVectorArray.h
#include "maya/MArrayBase.h"
#include "maya/MVector.h"
class MVectorArray : public MArrayBase<MVector> {
    using MArrayBase::MArrayBase;
};
