/*
 * Implements copying, change detection and temporary overrides for the render settings. Both
 * assignment operators copy the key/value part through the base class and then the typed fields
 * one by one. RecordHash packs those same fields, with the hashes of both key/value parts, into a
 * byte buffer and hashes it. A new typed field therefore has to be added by hand to the assignment
 * and to RecordHash.
 */
#include "Internal/RenderSettings.h"

#include "Internal/SettingReads.h"
#include "Internal/Utility/MurmurHash3.h"

#include <cstring>
#include <type_traits>

namespace orvane {

std::vector<std::string> PostProcessConfig::Stages() const {
    std::vector<std::string> stages;
    if (denoise) stages.emplace_back("denoise");
    // OutputScale is 2 only when denoise is on as well, so upscale without denoise adds no stage.
    if (OutputScale() != 1u) stages.emplace_back("upscale");
    if (bloom) stages.emplace_back("bloom");
    if (lut) stages.emplace_back("lut");
    return stages;
}

PostProcessConfig &PostProcessConfig::operator=(const PostProcessConfig &other) {
    if (this == &other) return *this;
    Configuration::operator=(other);
    denoise = other.denoise;
    bloom = other.bloom;
    upscale = other.upscale;
    lut = other.lut;
    bloomScale = other.bloomScale;
    bloomIntensity = other.bloomIntensity;
    bloomThreshold = other.bloomThreshold;
    return *this;
}

RenderSettings::RenderSettings(const std::string &jsonText) : Configuration(jsonText) {}

bool RenderSettings::jit() const { return SettingBool(*this, "jit", false); }
bool RenderSettings::motionBlur() const { return SettingBool(*this, "motionBlur", false); }
bool RenderSettings::adaptiveSampling() const { return SettingBool(*this, "adaptiveSampling", false); }
float RenderSettings::time() const { return SettingFloat(*this, "time", 0.0f); }

// A field left out here would still be copied by the defaulted copy constructor but keep its old
// value on assignment, so the two kinds of copy would differ.
RenderSettings &RenderSettings::operator=(const RenderSettings &other) {
    if (this == &other) return *this;
    Configuration::operator=(other);
    filterType = other.filterType;
    lightSamplerType = other.lightSamplerType;
    filterSizeFloat = other.filterSizeFloat;
    shadowBias = other.shadowBias;
    depth = other.depth;
    useACEScg = other.useACEScg;
    aoDistance = other.aoDistance;
    glossyFilter = other.glossyFilter;
    directClamp = other.directClamp;
    indirectClamp = other.indirectClamp;
    fog = other.fog;
    fogDensity = other.fogDensity;
    fogPhase = other.fogPhase;
    resourceOptimization = other.resourceOptimization;
    photonRange = other.photonRange;
    photonUseGuide = other.photonUseGuide;
    usePCG32Sampler = other.usePCG32Sampler;
    dataFormat = other.dataFormat;
    postProcess = other.postProcess;
    return *this;
}

namespace {

// The hashed image of the record: every field packed without padding, so that
// equal settings always give equal bytes.
class Packer {
public:
    template <typename T>
    Packer &operator<<(const T &value) {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 8);
        // Copying bytes lets a value sit at any offset: in RecordHash the one-byte useACEScg at
        // offset 20 puts the float aoDistance at 21. Nothing checks for room, so the values packed
        // must fit into `bytes`.
        std::memcpy(bytes + size, &value, sizeof(T));
        size += sizeof(T);
        return *this;
    }
    // Only the bytes written so far are hashed, not the zeros after them.
    uint32_t Hash() const { return MurmurHash3_x86_32(bytes, static_cast<int>(size), 0u); }

private:
    unsigned char bytes[128] = {};
    size_t size = 0;
};

} // namespace

uint32_t RenderSettings::RecordHash() const {
    Packer p;
    // The order and widths decide the hash. The typed fields take 76 bytes and the two closing
    // hashes at most 8 each, so at most 92 of the 128 are used. Flags are cast to a single byte.
    p << static_cast<int32_t>(filterType) << static_cast<int32_t>(lightSamplerType) << filterSizeFloat << shadowBias
      << depth << static_cast<uint8_t>(useACEScg) << aoDistance << glossyFilter << directClamp << indirectClamp
      << static_cast<uint8_t>(fog) << fogDensity << fogPhase << resourceOptimization << photonRange
      << static_cast<uint8_t>(photonUseGuide) << static_cast<uint8_t>(usePCG32Sampler) << dataFormat
      << static_cast<uint8_t>(postProcess.denoise) << static_cast<uint8_t>(postProcess.bloom)
      << static_cast<uint8_t>(postProcess.upscale) << static_cast<uint8_t>(postProcess.lut)
      << postProcess.bloomScale << postProcess.bloomIntensity << postProcess.bloomThreshold << postProcess.hash()
      << hash();
    return p.Hash();
}

// The old value must be read before the body overwrites it.
TempBoolConfig::TempBoolConfig(Configuration &config, const std::string &key, bool value)
    : remembered(SettingBool(config, key, false)), key(key), config(config) {
    config.setBool(key, value);
}

// `config` is a reference, so the configuration must outlive this object. Nested overrides of one
// key unwind correctly in reverse order of creation.
TempBoolConfig::~TempBoolConfig() { config.setBool(key, remembered); }

} // namespace orvane
