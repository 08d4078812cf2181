/*
 * Defines a volume prim that names no builtin primvars.
 */
#include "hd/HdVolume.h"

HdVolume::~HdVolume() = default;
const TfTokenVector &HdVolume::GetBuiltinPrimvarNames() const {
    static const TfTokenVector names;
    return names;
}
