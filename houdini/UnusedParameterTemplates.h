#pragma once
// Parameter lists that no operator carries: colour correction, input-range
// remapping and surface inputs, with a switch menu and two loose names.
// They are built with the library and have no effect; they are kept so the
// names stay reserved for nodes that may use them.

#include "PRM/PRM_ChoiceList.h"
#include "PRM/PRM_Name.h"
#include "PRM/PRM_Template.h"

namespace orvhou {

extern PRM_Template ColorCorrectTemplates[];
extern PRM_Template RemapTemplates[];
extern PRM_Template SurfaceInputTemplates[];
extern PRM_ChoiceList SwitchMenu;
extern PRM_Name OutOfBoundsName;
extern PRM_Name ThinName;

} // namespace orvhou
