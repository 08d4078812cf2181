#pragma once
// SDK header: maya/MIntArray.h
#include "maya/MArrayBase.h"
class MIntArray : public MArrayBase<int> {
    using MArrayBase::MArrayBase;
};
