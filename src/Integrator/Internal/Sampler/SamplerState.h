#pragma once
// The per-thread state of a sample generator, as a kernel keeps it: the
// generator's words, tagged with its type, and the draw operations. A kernel
// obtains it from its Sampler (init or restore) once per thread and then
// draws from it; each draw is a switch on the tag (the same branch for every
// thread) around the generator's inline step, never a virtual call.
//
// The draw order is part of the contract: every get1D consumes one
// dimension, every get2D two, whether or not the value is used, and the
// components of get2D are filled in the generator's order (the LCG draws x
// first, PCG32 y first).

#include "Integrator/Internal/Sampler/LCGGenerator.h"
#include "Integrator/Internal/Sampler/MLTGenerator.h"
#include "Integrator/Internal/Sampler/PCG32Generator.h"
#include "Integrator/Internal/Sampler/PMJ02Generator.h"
#include "Integrator/Internal/Sampler/SamplerType.h"

namespace orvane {

class SamplerState {
public:
    SamplerState(const LCGGenerator &g) noexcept : _type{SAMPLER_TYPE_LCG}, _lcg{g} {}
    SamplerState(const PCG32Generator &g) noexcept : _type{SAMPLER_TYPE_PCG32}, _pcg{g} {}
    SamplerState(const PMJ02Generator &g) noexcept : _type{SAMPLER_TYPE_PMJ02}, _pmj{g} {}
    SamplerState(const MLTGenerator &g) noexcept : _type{SAMPLER_TYPE_MLT}, _mlt{g} {}

    SAMPLER_TYPE type() const noexcept { return _type; }

    float get1D() noexcept {
        switch (_type) {
        case SAMPLER_TYPE_PCG32: return _pcg.get1D();
        case SAMPLER_TYPE_PMJ02: return _pmj.get1D();
        case SAMPLER_TYPE_MLT: return _mlt.get1D();
        default: return _lcg.get1D();
        }
    }
    compute::float2 get2D() noexcept {
        switch (_type) {
        case SAMPLER_TYPE_PCG32: return _pcg.get2D();
        case SAMPLER_TYPE_PMJ02: return _pmj.get2D();
        case SAMPLER_TYPE_MLT: return _mlt.get2D();
        default: return _lcg.get2D();
        }
    }
    // Consumes the dimensions of `count` get1D calls (a get2D is two) and
    // leaves the state as those calls would, without working out their
    // numbers: for a draw that keeps the order of the dimensions and whose
    // value nothing reads.
    void skip(uint32_t count) noexcept {
        switch (_type) {
        case SAMPLER_TYPE_PCG32:
            for (uint32_t i = 0; i < count; ++i) (void)_pcg.generate();
            break;
        case SAMPLER_TYPE_PMJ02: _pmj.dimension += count; break;
        case SAMPLER_TYPE_MLT: _mlt.dimension += count; break;
        default:
            for (uint32_t i = 0; i < count; ++i) (void)_lcg.get1D();
            break;
        }
    }
    // A get1D whose number is only compared with 1: whether it is below 1.
    // The LCG's, PCG32's and PMJ02's always are, and are skipped; a chain's
    // float is read.
    bool get1DBelowOne() noexcept {
        if (_type == SAMPLER_TYPE_MLT) return _mlt.get1D() < 1.0f;
        skip(1u);
        return true;
    }
    // Writes the state to element `slot` of the sampler's state buffer, for a
    // later kernel to restore; the sampler must have been created with more
    // than `slot` slots.
    void store(uint32_t slot) const noexcept {
        switch (_type) {
        case SAMPLER_TYPE_PCG32: _pcg.store(slot); break;
        case SAMPLER_TYPE_PMJ02: _pmj.store(slot); break;
        case SAMPLER_TYPE_MLT: break;
        default: _lcg.store(slot); break;
        }
    }

    // The generator itself, for code that knows the type (null otherwise).
    LCGGenerator *lcg() noexcept { return _type == SAMPLER_TYPE_LCG ? &_lcg : nullptr; }
    PCG32Generator *pcg32() noexcept { return _type == SAMPLER_TYPE_PCG32 ? &_pcg : nullptr; }
    PMJ02Generator *pmj02() noexcept { return _type == SAMPLER_TYPE_PMJ02 ? &_pmj : nullptr; }
    MLTGenerator *mlt() noexcept { return _type == SAMPLER_TYPE_MLT ? &_mlt : nullptr; }

private:
    SAMPLER_TYPE _type;
    union {
        LCGGenerator _lcg;
        PCG32Generator _pcg;
        PMJ02Generator _pmj;
        MLTGenerator _mlt;
    };
};

} // namespace orvane
