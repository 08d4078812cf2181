/*
 * An array of MObject that takes its constructors from MArrayBase.
 */
#pragma once
// SDK header: maya/MObjectArray.h
#include "maya/MArrayBase.h"
#include "maya/MObject.h"
class MObjectArray : public MArrayBase<MObject> {
    using MArrayBase::MArrayBase;
};
