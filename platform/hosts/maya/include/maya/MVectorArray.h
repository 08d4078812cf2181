#pragma once
#include "maya/MArrayBase.h"
#include "maya/MVector.h"
class MVectorArray : public MArrayBase<MVector> {
    using MArrayBase::MArrayBase;
};
