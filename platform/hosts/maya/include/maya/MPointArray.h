/*
 * An array of MPoint that takes its constructors from MArrayBase.
 */
#pragma once
// SDK header: maya/MPointArray.h
#include "maya/MArrayBase.h"
#include "maya/MPoint.h"
class MPointArray : public MArrayBase<MPoint> {
    using MArrayBase::MArrayBase;
};
