#include "Integrator/Internal/Kernels/Film/RadianceRecorder.h"

#include "Integrator/IntegratorOptions.h"

namespace orvane {

using namespace compute;

RadianceRecorder::RadianceRecorder(const DeviceResource *resource, const IntegratorOptions &options)
    : aovs{resource},
      beauty{aovs.Find("beauty")},
      directClamp{options.directClamp},
      indirectClamp{options.indirectClamp},
      lightPaths{aovs.HasLPE()} {}

float3 RadianceRecorder::Record(float weight, uint pixel, float3 radianceA, float3 radianceB, bool indirect,
                                float confidence, uint codeA, uint codeB, uint lightGroup, bool addToBeauty,
                                float densityRatio) const {
    (void)confidence;
    // Which clamp acts depends on the indirect flag alone; the two never both
    // act on one contribution.
    ClampByLuminance(radianceA, radianceB, indirect ? indirectClamp : directClamp, densityRatio);
    const float3 sum = radianceA + radianceB;
    // Beauty's fourth channel is the path's own business (alpha).
    if (addToBeauty) aovs.AddValue(beauty, pixel, sum * weight, 0.0f);
    if (lightPaths) {
        if (length(radianceA) > 0.0f && codeA > 0u)
            aovs.AddRadiance(pixel, radianceA * weight, weight, codeA, indirect, lightGroup);
        if (length(radianceB) > 0.0f && codeB > 0u)
            aovs.AddRadiance(pixel, radianceB * weight, weight, codeB, indirect, lightGroup);
    }
    return sum;
}

} // namespace orvane
