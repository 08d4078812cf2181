#pragma once
// The NVIDIA Streamline entry points that the core calls (start-up and
// shut-down, the D3D device hand-over, DLSS evaluation). Streamline needs a
// Direct3D 12 device, which this platform does not have: every call answers
// eErrorNotSupported, so callers take their "not available" paths and never
// believe a feature is running.

#include <cstdint>

namespace sl {

enum class Result : int32_t {
    eOk = 0,
    eErrorNotSupported = 1,
    eErrorNotInitialized = 2,
    eErrorInvalidParameter = 3,
};

inline constexpr uint64_t kSDKVersion = 0;

// Where Streamline looks for its plug-ins.
struct Preferences {
    const char *const *pathsToPlugins = nullptr;
    uint32_t numPathsToPlugins = 0;
};

using Feature = uint32_t;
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

inline sl::Result slInit(const sl::Preferences &, uint64_t = sl::kSDKVersion) { return sl::Result::eErrorNotSupported; }
inline sl::Result slShutdown() { return sl::Result::eErrorNotInitialized; }
inline sl::Result slSetD3DDevice(void *) { return sl::Result::eErrorNotInitialized; }
inline sl::Result slGetFeatureFunction(sl::Feature, const char *, void *&function) {
    function = nullptr;
    return sl::Result::eErrorNotInitialized;
}
inline sl::Result slGetNewFrameToken(sl::FrameToken *&token, const uint32_t * = nullptr) {
    token = nullptr;
    return sl::Result::eErrorNotInitialized;
}
inline sl::Result slSetTag(const sl::ViewportHandle &, const sl::ResourceTag *, uint32_t, void *) {
    return sl::Result::eErrorNotInitialized;
}
inline sl::Result slSetConstants(const sl::Constants &, const sl::FrameToken &, const sl::ViewportHandle &) {
    return sl::Result::eErrorNotInitialized;
}
inline sl::Result slEvaluateFeature(sl::Feature, const sl::FrameToken &, const void *const *, uint32_t, void *) {
    return sl::Result::eErrorNotInitialized;
}
