#pragma once
// The tester for scenes with transparent-shadow materials: ends the walk as
// soon as a surface is outside the set or opaque in every channel, else
// multiplies the transmission by (1 - opacity). Gives the same transmission
// as the binary tester.

#include "Integrator/Internal/VisibilityTester/ShadowWalkTester.h"

namespace orvane {

class TransparentVisibilityTester final : public ShadowWalkTester<detail::ShadowWalkMode::Transparent> {
public:
    using ShadowWalkTester::ShadowWalkTester;
};

} // namespace orvane
