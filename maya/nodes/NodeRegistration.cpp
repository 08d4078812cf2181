#include "nodes/NodeRegistration.h"

MStatus RegisterNodes(MFnPlugin &) { return MStatus::kSuccess; }
MStatus DeregisterNodes(MFnPlugin &) { return MStatus::kSuccess; }
