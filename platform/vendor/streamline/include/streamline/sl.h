#pragma once
// The NVIDIA Streamline entry points that the core calls (start-up and
// shut-down, the D3D device hand-over, DLSS evaluation), as a layer of our
// own. Streamline needs a Direct3D 12 device, which this platform does not
// have: every call answers eErrorNotSupported or eErrorNotInitialized, so
// callers take their "not available" paths and never believe a feature is
// running. Tests can swap in a fake Streamline instead (SlTestHooks.h).

#include <atomic>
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

// Direct3D 12 and DXGI objects cross this layer as opaque handles. On this
// platform a texture's native handle is the address of the
// orvane::compute::Image<float> that holds it.

// A value that the caller leaves unset, for Streamline to ignore or derive.
inline constexpr uint32_t kInvalidUint = 0xFFFFFFFFu;
inline constexpr float kInvalidFloat = 3.40282346638528859812e+38F;

enum class Boolean : uint8_t {
    eFalse = 0,
    eTrue = 1,
    eInvalid = 2,
};

using BufferType = uint32_t;
inline constexpr BufferType kBufferTypeDepth = 0;
inline constexpr BufferType kBufferTypeMotionVectors = 1;
inline constexpr BufferType kBufferTypeScalingInputColor = 3;
inline constexpr BufferType kBufferTypeScalingOutputColor = 4;

enum class ResourceType : uint32_t {
    eTex2d = 0,
    eBuffer = 1,
};

// How long a tagged resource stays valid.
enum class ResourceLifecycle : uint32_t {
    eOnlyValidNow = 0,
    eValidUntilPresent = 1,
    eValidUntilEvaluate = 2,
};

// D3D12 resource states the DLSS inputs and output are declared in.
inline constexpr uint32_t kResourceStateUnorderedAccess = 0x8;
inline constexpr uint32_t kResourceStateNonPixelShaderResource = 0x40;

struct FrameToken {
    uint32_t index = 0;
};

// A viewport; the default handle is the one every caller shares.
struct ViewportHandle {
    uint32_t value = kInvalidUint;
};

struct Resource {
    ResourceType type = ResourceType::eTex2d;
    void *native = nullptr;
    uint32_t state = 0;
};

// A sub-rectangle of a resource; width 0 is the whole resource.
struct Extent {
    uint32_t top = 0, left = 0, width = 0, height = 0;
};

struct ResourceTag {
    Resource *resource = nullptr;
    BufferType type = 0;
    ResourceLifecycle lifecycle = ResourceLifecycle::eOnlyValidNow;
    const Extent *extent = nullptr;
};

// Row-major 4 x 4.
struct Float4x4 {
    float m[16] = {kInvalidFloat, kInvalidFloat, kInvalidFloat, kInvalidFloat, kInvalidFloat, kInvalidFloat,
                   kInvalidFloat, kInvalidFloat, kInvalidFloat, kInvalidFloat, kInvalidFloat, kInvalidFloat,
                   kInvalidFloat, kInvalidFloat, kInvalidFloat, kInvalidFloat};
};

// Per-frame camera values. Every member starts invalid, so that Streamline
// ignores what the caller does not set.
struct Constants {
    Float4x4 cameraViewToClip;
    Float4x4 clipToCameraView;
    Float4x4 clipToPrevClip;
    Float4x4 prevClipToClip;
    float jitterOffset[2] = {kInvalidFloat, kInvalidFloat}; // pixels
    float mvecScale[2] = {kInvalidFloat, kInvalidFloat};    // motion vectors to normalised offsets
    float cameraPos[3] = {kInvalidFloat, kInvalidFloat, kInvalidFloat};
    float cameraUp[3] = {kInvalidFloat, kInvalidFloat, kInvalidFloat};
    float cameraRight[3] = {kInvalidFloat, kInvalidFloat, kInvalidFloat};
    float cameraFwd[3] = {kInvalidFloat, kInvalidFloat, kInvalidFloat};
    float cameraNear = kInvalidFloat;
    float cameraFar = kInvalidFloat;
    float cameraFOV = kInvalidFloat;
    float cameraAspectRatio = kInvalidFloat;
    Boolean depthInverted = Boolean::eInvalid;
    Boolean cameraMotionIncluded = Boolean::eInvalid;
    Boolean motionVectors3D = Boolean::eInvalid;
    Boolean reset = Boolean::eInvalid;
};

enum class DLSSMode : uint32_t {
    eOff = 0,
    eMaxPerformance = 1,
    eBalanced = 2,
    eMaxQuality = 3,
};

struct DLSSOptions {
    DLSSMode mode = DLSSMode::eOff;
    uint32_t outputWidth = kInvalidUint;
    uint32_t outputHeight = kInvalidUint;
    float sharpness = 0.0f;
    float preExposure = 1.0f;
    float exposureScale = 1.0f;
    Boolean colorBuffersHDR = Boolean::eTrue;
    Boolean useAutoExposure = Boolean::eFalse;
    Boolean alphaUpscalingEnabled = Boolean::eFalse;
};

struct DLSSOptimalSettings {
    uint32_t optimalRenderWidth = 0;
    uint32_t optimalRenderHeight = 0;
    float optimalSharpness = 0.0f;
    uint32_t renderWidthMin = 0, renderHeightMin = 0;
    uint32_t renderWidthMax = 0, renderHeightMax = 0;
};

// The DLSS functions, obtained by name through slGetFeatureFunction.
using PFunDLSSGetOptimalSettings = Result(const DLSSOptions &options, DLSSOptimalSettings &settings);
using PFunDLSSSetOptions = Result(const ViewportHandle &viewport, const DLSSOptions &options);
inline constexpr const char *kDLSSGetOptimalSettingsName = "slDLSSGetOptimalSettings";
inline constexpr const char *kDLSSSetOptionsName = "slDLSSSetOptions";

// Where callers keep the DLSS functions once obtained: process-wide, filled
// on first use. Obtaining them again is only needed after a test fake was
// swapped in, which clears them.
struct DLSSFunctionCache {
    std::atomic<PFunDLSSGetOptimalSettings *> getOptimalSettings{nullptr};
    std::atomic<PFunDLSSSetOptions *> setOptions{nullptr};
};

} // namespace sl

struct IDXGIAdapter1;
struct IDXGIFactory2;
struct ID3D12Device;
struct ID3D12GraphicsCommandList4;

ORVANE_STREAMLINE_API sl::DLSSFunctionCache &slDLSSFunctionCache();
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
