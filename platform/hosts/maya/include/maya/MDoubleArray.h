#pragma once
#include "maya/MArrayBase.h"
class MDoubleArray : public MArrayBase<double> {
    using MArrayBase::MArrayBase;
};
