#pragma once
// The settings of one render core: a Configuration (the JSON key/value part that
// "renderer.ini" and the hosts' setters fill) plus typed fields that kernel
// builders read directly, and the post-process configuration.
//
// Copying: both the copy constructor and the copy assignment copy everything
// (JSON part, typed fields, post-process configuration). A copy that silently
// reset the typed fields to their defaults would hand the host's depth, filter
// and clamps to one pass and the defaults to another; the one user that needs
// particular values in its copy (the separable integrator's camera pass) sets
// them on the copy itself.

#include "Internal/Configuration.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

// Pixel reconstruction filter of the camera-ray jitter; any other value samples
// the pixel centre.
enum FILM_FILTER_TYPE : int32_t {
    FILM_FILTER_BOX = 0,
    FILM_FILTER_GAUSSIAN = 1,
    FILM_FILTER_MITCHELL_NETRAVALI = 2,
};

// Light-selection strategy; 0 and any other value choose by the scene.
enum LIGHT_SAMPLER_TYPE : int32_t {
    LIGHT_SAMPLER_AUTO = 0,
    LIGHT_SAMPLER_UNIFORM = 1,
    LIGHT_SAMPLER_ADAPTIVE = 2,
    LIGHT_SAMPLER_BVH = 3,
    LIGHT_SAMPLER_BVH_RIS = 4,
};

// Flags and factors of the post-process stack.
class PostProcessConfig : public Configuration {
public:
    PostProcessConfig() = default;
    PostProcessConfig(const PostProcessConfig &other) = default;
    PostProcessConfig &operator=(const PostProcessConfig &other);
    ~PostProcessConfig() = default;

    bool denoise = false;
    bool bloom = false;
    bool upscale = false; // with denoise: the output doubles in each direction
    bool lut = false;     // apply the look-up table named by the "renderer.ini" key "LUT"
    float bloomScale = 1.0f;
    float bloomIntensity = 1.0f;
    float bloomThreshold = 1.0f;

    // 2 when the denoiser writes an upscaled image, else 1.
    uint32_t OutputScale() const noexcept { return denoise && upscale ? 2u : 1u; }
    // The stages the stack runs, by their setting names in the order they
    // run: "denoise", "upscale" (with "denoise" only), "bloom", "lut"; none
    // when the stack leaves the image as it is.
    std::vector<std::string> Stages() const;
};

class RenderSettings : public Configuration {
public:
    RenderSettings() = default;
    // The JSON part parsed from `jsonText`; typed fields at their defaults.
    explicit RenderSettings(const std::string &jsonText);
    RenderSettings(const RenderSettings &other) = default;
    RenderSettings &operator=(const RenderSettings &other);
    ~RenderSettings() = default;

    // Keys of the key/value part that more than one part of the core reads,
    // each read here only, so its spelling and default exist once. A value of
    // the wrong kind is a warning and reads as the default (SettingReads.h).
    // "jit": shader nodes write constant parameters into the code.
    bool jit() const;
    // "motionBlur": geometry keeps its motion keys and rays carry a time.
    bool motionBlur() const;
    // "adaptiveSampling": converged pixels stop taking samples.
    bool adaptiveSampling() const;
    // "time": the frame time of the render (shaders, EXR metadata).
    float time() const;

    // The 32-bit MurmurHash3 (seed 0) of every typed field, the post-process
    // fields and the document hashes of both JSON parts: what the preparation
    // compares to notice a change.
    uint32_t RecordHash() const;

    FILM_FILTER_TYPE filterType = FILM_FILTER_GAUSSIAN;
    LIGHT_SAMPLER_TYPE lightSamplerType = LIGHT_SAMPLER_AUTO;
    float filterSizeFloat = 1.0f;
    float shadowBias = 0.0001f;
    int32_t depth = 3;
    bool useACEScg = false;
    float aoDistance = 1.0f;
    float glossyFilter = 1.0f;
    float directClamp = 0.0f;   // 0: off
    float indirectClamp = 10.0f; // 0: off
    bool fog = false;
    float fogDensity = 0.2f;
    float fogPhase = 0.0f;
    uint32_t resourceOptimization = 0;
    int32_t photonRange = 200;
    bool photonUseGuide = true;
    bool usePCG32Sampler = false;
    int32_t dataFormat = 32;
    PostProcessConfig postProcess;
};

// Overrides one boolean key for its own lifetime and then sets it back to the
// value it had (false when the key was missing or held another kind, which
// then stays present as false).
class TempBoolConfig {
public:
    TempBoolConfig(Configuration &config, const std::string &key, bool value);
    ~TempBoolConfig();
    TempBoolConfig(const TempBoolConfig &) = delete;
    TempBoolConfig &operator=(const TempBoolConfig &) = delete;
    TempBoolConfig(TempBoolConfig &&) = delete;
    TempBoolConfig &operator=(TempBoolConfig &&) = delete;

private:
    bool remembered;
    std::string key;
    Configuration &config;
};

} // namespace orvane
