#pragma once
// The NVIDIA Streamline entry points that the core calls (start-up and
// shut-down, the D3D device hand-over, DLSS evaluation), as a layer of our
// own. Streamline needs a Direct3D 12 device, which this platform does not
// have: every call answers eErrorNotSupported or eErrorNotInitialized, so
// callers take their "not available" paths and never believe a feature is
// running.

#include <cstdint>

#define ORVANE_STREAMLINE_API __attribute__((visibility("default")))

namespace sl {

enum class Result : int32_t {
    eOk = 0,
    eErrorNotSupported = 1,
    eErrorNotInitialized = 2,
    eErrorInvalidParameter = 3,
};

// The version word of an SDK: major, minor and build in 16 bits each, from
// bit 48 down, the low 16 bits 0.
constexpr uint64_t MakeSDKVersion(uint64_t major, uint64_t minor, uint64_t build) noexcept {
    return major << 48 | minor << 32 | build << 16;
}
// The SDK the core is written against: Streamline 2.4.15.
inline constexpr uint64_t kSDKVersion = MakeSDKVersion(2, 4, 15);

using Feature = uint32_t;
inline constexpr Feature kFeatureDLSS = 0;

enum class LogLevel : uint32_t {
    eOff = 0,
    eDefault = 1,
    eVerbose = 2,
};

enum class LogType : uint32_t {
    eInfo = 0,
    eWarn = 1,
    eError = 2,
};

enum class EngineType : uint32_t {
    eCustom = 0,
    eUnreal = 1,
    eUnity = 2,
};

enum class RenderAPI : uint32_t {
    eD3D11 = 0,
    eD3D12 = 1,
    eVulkan = 2,
};

using PreferenceFlags = uint64_t;
// The SDK's default flags.
inline constexpr PreferenceFlags kDefaultPreferenceFlags = 0x49;

struct ResourceAllocationDesc;
struct Resource;
using AllocateResourceCallback = Resource (*)(const ResourceAllocationDesc *desc, void *device);
using ReleaseResourceCallback = void (*)(Resource *resource, void *device);
using LogMessageCallback = void (*)(LogType type, const char *message);

// What slInit is told. Paths are UTF-16, terminated by a 0.
struct Preferences {
    bool showConsole = false;
    LogLevel logLevel = LogLevel::eDefault;
    const char16_t *const *pathsToPlugins = nullptr;
    uint32_t numPathsToPlugins = 0;
    const char16_t *pathToLogsAndData = nullptr;
    AllocateResourceCallback allocateCallback = nullptr;
    ReleaseResourceCallback releaseCallback = nullptr;
    LogMessageCallback logMessageCallback = nullptr;
    PreferenceFlags flags = kDefaultPreferenceFlags;
    const Feature *featuresToLoad = nullptr;
    uint32_t numFeaturesToLoad = 0;
    uint32_t applicationId = 0;
    EngineType engine = EngineType::eCustom;
    const char *engineVersion = nullptr;
    const char *projectId = nullptr;
    RenderAPI renderAPI = RenderAPI::eD3D12;
};

using BufferType = uint32_t;
struct FrameToken {
    uint32_t index = 0;
};
struct ViewportHandle {
    uint32_t id = 0;
};
struct Resource {
    void *native = nullptr;
};
struct ResourceTag {
    Resource *resource = nullptr;
    BufferType type = 0;
};
struct Constants {
    float jitterOffset[2] = {0.0f, 0.0f};
    float mvecScale[2] = {1.0f, 1.0f};
};

} // namespace sl

ORVANE_STREAMLINE_API sl::Result slInit(const sl::Preferences &preferences, uint64_t sdkVersion = sl::kSDKVersion);
ORVANE_STREAMLINE_API sl::Result slShutdown();
ORVANE_STREAMLINE_API sl::Result slSetD3DDevice(void *device);
ORVANE_STREAMLINE_API sl::Result slGetFeatureFunction(sl::Feature feature, const char *name, void *&function);
ORVANE_STREAMLINE_API sl::Result slGetNewFrameToken(sl::FrameToken *&token, const uint32_t *frameIndex = nullptr);
ORVANE_STREAMLINE_API sl::Result slSetTag(const sl::ViewportHandle &viewport, const sl::ResourceTag *tags,
                                          uint32_t count, void *commandBuffer);
ORVANE_STREAMLINE_API sl::Result slSetConstants(const sl::Constants &constants, const sl::FrameToken &frame,
                                                const sl::ViewportHandle &viewport);
ORVANE_STREAMLINE_API sl::Result slEvaluateFeature(sl::Feature feature, const sl::FrameToken &frame,
                                                   const void *const *inputs, uint32_t count, void *commandBuffer);
