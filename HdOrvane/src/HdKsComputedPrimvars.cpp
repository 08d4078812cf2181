#include "HdKsComputedPrimvars.h"

#include <pxr/imaging/hd/extComputationUtils.h>
#include <pxr/imaging/hd/renderIndex.h>
#include <pxr/imaging/hd/tokens.h>

#include <algorithm>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// The delegate's computation of the primvar, of whatever interpolation;
// empty when it computes none of that name, or names a computation the
// render index does not hold.
HdExtComputationPrimvarDescriptorVector ComputationOf(HdSceneDelegate *delegate, const SdfPath &id,
                                                      const TfToken &name) {
    for (int i = 0; i < HdInterpolationCount; ++i)
        for (const HdExtComputationPrimvarDescriptor &descriptor :
             delegate->GetExtComputationPrimvarDescriptors(id, HdInterpolation(i)))
            if (descriptor.name == name) {
                if (!delegate->GetRenderIndex().GetSprim(HdPrimTypeTokens->extComputation,
                                                         descriptor.sourceComputationId))
                    return {};
                return {descriptor};
            }
    return {};
}

} // namespace

namespace HdKsComputedPrimvars {

VtValue Get(HdSceneDelegate *delegate, const SdfPath &id, const TfToken &name) {
    const HdExtComputationPrimvarDescriptorVector computation = ComputationOf(delegate, id, name);
    if (computation.empty()) return delegate->Get(id, name);
    const HdExtComputationUtils::ValueStore values =
        HdExtComputationUtils::GetComputedPrimvarValues(computation, delegate);
    const auto it = values.find(name);
    return it == values.end() ? VtValue() : it->second;
}

bool Computed(HdSceneDelegate *delegate, const SdfPath &id, const TfToken &name) {
    return !ComputationOf(delegate, id, name).empty();
}

size_t Sample(HdSceneDelegate *delegate, const SdfPath &id, const TfToken &name, size_t maxSamples, float *times,
              VtValue *values) {
    const HdExtComputationPrimvarDescriptorVector computation = ComputationOf(delegate, id, name);
    if (computation.empty()) return delegate->SamplePrimvar(id, name, maxSamples, times, values);
    constexpr unsigned kCapacity = 4;
    HdExtComputationUtils::SampledValueStore<kCapacity> store;
    HdExtComputationUtils::SampleComputedPrimvarValues(computation, delegate, std::max<size_t>(maxSamples, 1),
                                                       &store);
    const auto it = store.find(name);
    if (it == store.end()) return 0;
    const HdTimeSampleArray<VtValue, kCapacity> &samples = it->second;
    for (size_t i = 0; i < std::min(samples.count, maxSamples); ++i) {
        times[i] = samples.times[i];
        values[i] = samples.values[i];
    }
    return samples.count;
}

} // namespace HdKsComputedPrimvars
