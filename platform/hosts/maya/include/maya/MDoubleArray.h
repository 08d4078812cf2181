#pragma once
// SDK header: maya/MDoubleArray.h
#include "maya/MArrayBase.h"
class MDoubleArray : public MArrayBase<double> {
    using MArrayBase::MArrayBase;
};
