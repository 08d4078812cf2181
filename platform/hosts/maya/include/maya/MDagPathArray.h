/*
 * An MArrayBase of DAG paths that adds only the inherited constructors.
 */
#pragma once
// SDK header: maya/MDagPathArray.h
#include "maya/MArrayBase.h"
#include "maya/MDagPath.h"
class MDagPathArray : public MArrayBase<MDagPath> {
    using MArrayBase::MArrayBase;
};
