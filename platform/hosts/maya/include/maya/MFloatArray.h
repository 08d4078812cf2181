#pragma once
// SDK header: maya/MFloatArray.h
#include "maya/MArrayBase.h"
class MFloatArray : public MArrayBase<float> {
    using MArrayBase::MArrayBase;
};
