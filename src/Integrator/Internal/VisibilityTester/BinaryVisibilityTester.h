#pragma once
// The default tester: multiplies the transmission by (1 - opacity) at each
// transparent-shadow surface and drops it to zero at any other surface. With
// no transparent-shadow material it is one trace: any hit blocks, and no
// sample is drawn.

#include "Integrator/Internal/VisibilityTester/ShadowWalkTester.h"

namespace orvane {

class BinaryVisibilityTester final : public ShadowWalkTester<detail::ShadowWalkMode::Binary> {
public:
    using ShadowWalkTester::ShadowWalkTester;
};

} // namespace orvane
