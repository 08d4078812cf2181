#pragma once
// The five operator types, each made with the settings Houdini's MaterialX
// VOP networks need. The operator names are the shader identifiers the
// materials carry into USD, where the Hydra delegate's mapping tables and
// its discovery plug-in know them: a rename here is a rename there.

#include "VOP/VOP_Operator.h"

namespace orvhou {

VOP_Operator *CreateVolumeOperator();
VOP_Operator *CreateCellNoiseOperator();
VOP_Operator *CreatePerlinNoiseOperator();
VOP_Operator *CreateRayTracedOperator();
VOP_Operator *CreateAOVsOperator();

} // namespace orvhou
