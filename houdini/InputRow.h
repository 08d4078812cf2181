#pragma once
// One input connector of an operator node class: what Houdini shows and
// whether the parameter of the same name goes with it.

#include "VOP/VOP_Types.h"

namespace orvhou {

struct InputRow {
    const char *name;
    const char *label;
    VOP_Type type;
    bool hasParameter; // disabled while the input is wired
};

} // namespace orvhou
