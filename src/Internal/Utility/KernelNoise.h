#pragma once
// The device-side noise library: hashes, simplex, cellular, value, gradient
// and fractal noise.

#include "Internal/Utility/NoiseCellular.h"
#include "Internal/Utility/NoiseFractal.h"
#include "Internal/Utility/NoiseGradient.h"
#include "Internal/Utility/NoiseHash.h"
#include "Internal/Utility/NoiseSimplex.h"
#include "Internal/Utility/NoiseValue.h"
