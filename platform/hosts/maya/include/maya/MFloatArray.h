#pragma once
#include "maya/MArrayBase.h"
class MFloatArray : public MArrayBase<float> {
    using MArrayBase::MArrayBase;
};
