#pragma once
// The parameter lists of the five operators, built by the library's static
// initialisers and never changed. The names of each operator form one
// array in list order: the node classes take input labels and the
// parameters they enable from it by position. The Hydra delegate reads
// materials by these tokens, so a rename here is a rename there.

#include "PRM/PRM_Name.h"
#include "PRM/PRM_Template.h"

namespace orvhou {

// Volume names hold "density" as their second entry: an input only, with
// no template.
extern PRM_Name VolumeNames[9];
extern PRM_Name CellNoiseNames[8];
extern PRM_Name PerlinNoiseNames[7];
extern PRM_Name RayTracedNames[6];
// aov1, color1, aov2, color2, ..., aov8, color8.
extern PRM_Name AOVsNames[16];

// Each list ends with a PRM_LIST_TERMINATOR template.
extern PRM_Template VolumeTemplates[];
extern PRM_Template CellNoiseTemplates[];
extern PRM_Template PerlinNoiseTemplates[];
extern PRM_Template RayTracedTemplates[];
extern PRM_Template AOVsTemplates[];

} // namespace orvhou
