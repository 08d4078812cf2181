#pragma once
#include "tf/TfToken.h"

// USD's name for the primary texture-coordinate set.
inline TfToken UsdUtilsGetPrimaryUVSetName() { return TfToken("st"); }
