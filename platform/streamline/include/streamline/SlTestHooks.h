#pragma once
// Test hooks of the Streamline layer: what the last slInit was told, how
// often the start-up and shut-down ran, and the answer slInit gives.
// Process-wide; not for production code.

#include <streamline/sl.h>

#include <string>
#include <vector>

namespace sl_test {

// A copy of the last preferences, with the strings and lists they point at.
struct SeenPreferences {
    bool showConsole = false;
    sl::LogLevel logLevel = sl::LogLevel::eDefault;
    std::vector<std::u16string> pluginPaths;
    bool logsAndDataPath = false;
    bool allocateCallback = false, releaseCallback = false, logMessageCallback = false;
    sl::PreferenceFlags flags = 0;
    std::vector<sl::Feature> features;
    uint32_t applicationId = 0;
    sl::EngineType engine = sl::EngineType::eCustom;
    std::string engineVersion;
    bool projectId = false;
    sl::RenderAPI renderAPI = sl::RenderAPI::eD3D12;
    uint64_t sdkVersion = 0;
};

ORVANE_STREAMLINE_API SeenPreferences LastPreferences();
ORVANE_STREAMLINE_API unsigned InitCalls();
ORVANE_STREAMLINE_API unsigned ShutdownCalls();
// What slInit answers from now on (eErrorNotSupported at first).
ORVANE_STREAMLINE_API void SetInitResult(sl::Result result);
ORVANE_STREAMLINE_API void Reset();

} // namespace sl_test
