#pragma once
#include "maya/MArrayBase.h"
#include "maya/MPoint.h"
class MPointArray : public MArrayBase<MPoint> {
    using MArrayBase::MArrayBase;
};
