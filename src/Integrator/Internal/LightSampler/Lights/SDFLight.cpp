#include "Integrator/Internal/LightSampler/Lights/SDFLight.h"

#include "Internal/Utility/Hsv.h"

#include <algorithm>

namespace orvane {

compute::float3 ColorFunction(const compute::float3 &x) {
    return kernel_math::hsvtorgb(compute::float3{std::clamp(x.x, -0.5f, 0.5f) + 0.5f, 0.8f, 0.8f});
}

} // namespace orvane
