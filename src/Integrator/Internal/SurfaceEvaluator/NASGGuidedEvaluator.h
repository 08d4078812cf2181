#pragma once
// The evaluator that "NASGGuided" selects on the "cuda" backend: the uniform
// evaluator under a class of its own, so that integrators and logs can tell
// the choice apart; it samples and evaluates exactly as the uniform one.

#include "Integrator/Internal/SurfaceEvaluator/UniformEvaluator.h"

namespace orvane {

class NASGGuidedEvaluator : public UniformEvaluator {
public:
    explicit NASGGuidedEvaluator(compute::Device &) {}
};

} // namespace orvane
