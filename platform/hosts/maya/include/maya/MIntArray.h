#pragma once
#include "maya/MArrayBase.h"
class MIntArray : public MArrayBase<int> {
    using MArrayBase::MArrayBase;
};
