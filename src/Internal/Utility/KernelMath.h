#pragma once
// The device-side maths library: free functions of the global namespace that
// kernels call per thread, and the orthonormal frame `Onb`.

#include "Internal/Utility/CryptomatteHash.h"
#include "Internal/Utility/Curves.h"
#include "Internal/Utility/Hsv.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/ShadingMath.h"
#include "Internal/Utility/Warp.h"
