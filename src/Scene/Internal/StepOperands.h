#pragma once
// The value operands of one step resolved once per run of the step: a base
// address and a per-lane stride each (the stride is 0 for plan constants and
// parameter-block slots, which all lanes share). For steps that read many
// operands per lane, such as a closure fill over a surface node's inputs,
// this replaces an address computation per operand and lane by one
// multiply-add.

#include "Scene/ShaderGraph/ShaderPlan.h"

#include <cstddef>
#include <cstring>

namespace orvane {

template <size_t N>
class StepOperands {
public:
    // Resolves operands [first, N) of `ops`; those before `first` are
    // immediates of the step and are not touched.
    StepOperands(const uint32_t *ops, const PlanFrame &frame, size_t first) noexcept {
        for (size_t k = first; k < N; ++k) {
            const uint32_t space = ops[k] >> kOperandSpaceShift;
            base[k] = frame.bases[space] + size_t{ops[k] & kOperandOffsetMask} * frame.scales[space];
            stride[k] = frame.laneBytes[space];
        }
    }

    float Float(size_t k, uint32_t lane) const noexcept {
        float v;
        std::memcpy(&v, At(k, lane), 4);
        return v;
    }
    float3 Float3(size_t k, uint32_t lane) const noexcept {
        PlanQuad q;
        std::memcpy(&q, At(k, lane), 16);
        return float3{q[0], q[1], q[2]};
    }

private:
    const std::byte *At(size_t k, uint32_t lane) const noexcept { return base[k] + size_t{lane} * stride[k]; }

    const std::byte *base[N]{};
    uint32_t stride[N]{};
};

} // namespace orvane
