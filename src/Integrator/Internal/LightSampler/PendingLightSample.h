#pragma once
// A light choice begun and not yet complete (LightSampler::BeginLightEmission
// and FinishLightEmission). The start draws every number the choice takes;
// what is left for the finish waits only on memory, so that a kernel can
// shade the point in between while the reads come in.
//
// Lives on the kernel's stack from the start of the choice to its finish.

#include "Integrator/Internal/LightSampler/Lights/RectLightBatch.h"

#include <orvane/compute/Math.h>

#include <cstdint>

namespace orvane {

struct PendingLightSample {
    // The sample is complete (the start did all of the choice).
    bool finished = true;

    // The BVH-RIS resampling of one rectangle light: its candidates drawn,
    // sampled and keyed, their visibility-table entries being fetched.
    struct OneRectLight {
        static constexpr uint32_t kCandidates = 32;
        uint32_t light = 0;
        // Candidates drawn, and those with a sample: all of them, or none
        // when the rectangle does not face the point.
        uint32_t drawn = 0;
        uint32_t count = 0;
        // Multiplies the kept sample's selection probability last (the
        // positional lights' share when infinite lights are mixed in).
        float selectionScale = 1.0f;
        // The rectangle's RectDensity and width axis from the point.
        float density = 0.0f;
        compute::float3 X{};
        float reservoirU[kCandidates];
        uint32_t keys[kCandidates];
        RectLightBatch batch;
    } oneRect;
};

} // namespace orvane
