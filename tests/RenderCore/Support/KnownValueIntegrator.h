#pragma once
// An integrator for tests of the frame loop: it compiles nothing and writes
// values into the AOV buffers that a test can predict exactly.
//
// Per sample s (numbered as the render core passes them) and element i of an
// AOV's run, pixel 0 excepted (it never receives a sample, so its weight
// stays 0):
//   PIXEL_WEIGHT runs   += (s, i, 1, 1), pixelWeights[i] += 1
//   OWN_WEIGHT runs     += (2, 4, 6, 1) * 0.5
//   cryptomatte layers  = (id(i), coverage + 0.5, id(i), coverage + 0.25)
//   NONE runs           = (7, 7, 7, 7)
// so after n samples from 0 a PIXEL_WEIGHT pixel normalizes to
// ((n - 1) / 2, i, 1, 1) and an OWN_WEIGHT element to (2, 4, 6, n / 2). A
// PIXEL_WEIGHT run named in IntegratorLog::perSample gets that value added
// per sample instead, and so normalizes to it.

#include "Integrator/Integrator.h"
#include "Integrator/IntegratorOptions.h"
#include "Internal/Records/DeviceResource.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Stream.h>

#include <atomic>
#include <bit>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace orvane::test {

struct IntegratorLog {
    std::atomic<int> compiles{0};
    std::atomic<int> resets{0};
    std::atomic<int> samples{0};
    uint32_t lastFirstSample = 0, lastCount = 0, lastTarget = 0;
    compute::uint2 resolution{0u};
    bool varianceNeeded = false;
    int lastDepth = 0;
    // Runs inside CompileShaders (may block or throw).
    std::function<void(const IntegratorOptions &)> onCompile;
    // Per-sample values of chosen PIXEL_WEIGHT runs, by AOV name.
    std::unordered_map<std::string, compute::float4> perSample;
};

inline float CryptoId(size_t i) { return std::bit_cast<float>(static_cast<uint32_t>(0x3f000000u + i)); }

class KnownValueIntegrator : public Integrator {
public:
    explicit KnownValueIntegrator(std::shared_ptr<IntegratorLog> log) : log(std::move(log)) {}

    bool Compiled() const override { return compiled; }
    void CompileShaders(compute::Device &, const DeviceResource *r, const IntegratorOptions &options) override {
        resource = r;
        compiled = false;
        ++log->compiles;
        log->lastDepth = options.depth;
        if (log->onCompile) log->onCompile(options);
        compiled = true;
    }
    std::shared_ptr<bsdf::BSDF> CreateBSDF(BSDF_TYPE) override { return nullptr; }
    void Reset(compute::Stream &, const DeviceResource *r) override {
        ++log->resets;
        resource = r;
        for (size_t i = 0; i < r->film.aovBuffer->size(); ++i) r->film.aovBuffer->write(i, compute::float4{0.0f});
        for (size_t i = 0; i < r->film.pixelWeights->size(); ++i) r->film.pixelWeights->write(i, 0.0f);
    }
    void Resize(compute::Device *, compute::uint2 resolution, bool varianceNeeded) override {
        log->resolution = resolution;
        log->varianceNeeded = varianceNeeded;
    }
    void Sample(uint32_t firstSample, const KernelCamera *, compute::Device &, compute::Stream &stream,
                uint32_t count, uint32_t target, PostProcessor *) override {
        ++log->samples;
        log->lastFirstSample = firstSample;
        log->lastCount = count;
        log->lastTarget = target;
        const DeviceResource &r = *resource;
        for (uint32_t k = 0; k < count; ++k) {
            const float s = static_cast<float>(firstSample + k);
            for (const auto &[name, aov] : r.film.aovs) {
                const size_t n = aov.width && aov.height ? size_t{aov.width} * aov.height : r.film.pixelWeights->size();
                const auto constant = log->perSample.find(name);
                for (size_t i = 1; i < n; ++i) {
                    const size_t e = aov.offset + i;
                    const compute::float4 v = r.film.aovBuffer->read(e);
                    if (aov.isCryptomatte)
                        r.film.aovBuffer->write(e, compute::float4{CryptoId(i), v.y + 0.5f, CryptoId(i), v.w + 0.25f});
                    else if (aov.normalization == AOV_NORMALIZATION::PIXEL_WEIGHT && constant != log->perSample.end())
                        r.film.aovBuffer->write(e, v + constant->second);
                    else if (aov.normalization == AOV_NORMALIZATION::PIXEL_WEIGHT)
                        r.film.aovBuffer->write(e, v + compute::float4{s, static_cast<float>(i), 1.0f, 1.0f});
                    else if (aov.normalization == AOV_NORMALIZATION::OWN_WEIGHT)
                        r.film.aovBuffer->write(e, v + compute::float4{1.0f, 2.0f, 3.0f, 0.5f});
                    else r.film.aovBuffer->write(e, compute::float4{7.0f});
                }
            }
            for (size_t i = 1; i < r.film.pixelWeights->size(); ++i)
                r.film.pixelWeights->write(i, r.film.pixelWeights->read(i) + 1.0f);
        }
        stream.synchronize();
    }

private:
    std::shared_ptr<IntegratorLog> log;
    const DeviceResource *resource = nullptr;
    bool compiled = false;
};

// Makes every CreateIntegrator of the test program a KnownValueIntegrator
// reporting to `log`, for as long as it lives.
class KnownValueIntegratorFactory {
public:
    KnownValueIntegratorFactory() {
        Integrator::OverrideFactory([log = log](compute::Device *, INTEGRATOR_TYPE) {
            return std::make_unique<KnownValueIntegrator>(log);
        });
    }
    ~KnownValueIntegratorFactory() { Integrator::OverrideFactory({}); }
    std::shared_ptr<IntegratorLog> log = std::make_shared<IntegratorLog>();
};

} // namespace orvane::test
