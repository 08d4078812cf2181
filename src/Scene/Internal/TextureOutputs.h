#pragma once
// The outputs that the texture nodes publish besides "out": the alpha "a"
// (the texel's alpha, or the mean of the final colour when "output_luminance"
// is 1, plus an offset) and the components "x", "y", "z". A node publishes
// them only when they are linked; null variables are skipped.

#include "Scene/ShaderGraph/ShaderVariables.h"

namespace orvane {

// `colour` is the node's final colour, `alpha` the texel's alpha.
void PublishTextureOutputs(PlanBuilder &plan, Var<float3> colour, Var<float> alpha, Var<float> alphaOffset,
                           bool luminanceAlpha, ComputeVariable *a, ComputeVariable *x, ComputeVariable *y,
                           ComputeVariable *z);

} // namespace orvane
