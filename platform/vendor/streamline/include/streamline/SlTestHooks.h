#pragma once
// Test hooks of the Streamline layer: what the last slInit was told, how
// often the start-up and shut-down ran, and the answer slInit gives; and a
// fake Streamline for the DLSS calls. Process-wide; not for production code.
//
// With the fake on, every DLSS-side call (device hand-over, feature-function
// lookup, the two DLSS functions, tags, frame tokens, constants, evaluation)
// is recorded with its arguments, in call order, and answers the code the
// test set for it (eOk unless set). The optimal-settings query answers the
// render size the test set. Evaluation upscales the colour tagged for the
// viewport bilinearly into the tagged output image (clamped at the edges),
// as a stand-in for DLSS that leaves a result a test can check.

#include <streamline/sl.h>

#include <cstdint>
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
// Back to the start: the fake off and forgotten, the production answers,
// and the DLSS function cache cleared, so that callers obtain the
// functions again.
ORVANE_STREAMLINE_API void Reset();

// The calls the fake records.
enum class Function {
    SetD3DDevice,
    GetFeatureFunction,
    DLSSGetOptimalSettings,
    DLSSSetOptions,
    SetTag,
    GetNewFrameToken,
    SetConstants,
    EvaluateFeature,
};

// One tag as it was passed, with the resource it pointed at.
struct SeenTag {
    sl::BufferType type = 0;
    sl::ResourceLifecycle lifecycle = sl::ResourceLifecycle::eOnlyValidNow;
    bool extent = false;
    sl::ResourceType resourceType = sl::ResourceType::eTex2d;
    void *native = nullptr;
    uint32_t state = 0;
};

// One recorded call; the members its function has no argument for keep
// their defaults.
struct Call {
    Function function = Function::SetD3DDevice;
    sl::Result result = sl::Result::eOk;
    void *device = nullptr;        // slSetD3DDevice
    sl::Feature feature = 0;       // feature lookup and evaluation
    std::string name;              // feature lookup
    sl::DLSSOptions options;       // the two DLSS functions
    sl::ViewportHandle viewport;   // options, tags, constants
    std::vector<SeenTag> tags;     // tags
    void *commandList = nullptr;   // tags and evaluation
    sl::Constants constants;       // constants
    uint32_t frame = 0;            // the frame token's index: constants, evaluation, new tokens
    std::vector<uint32_t> inputViewports; // evaluation: the viewports among its inputs
};

// Turns the fake on (forgetting earlier calls) or off. Clears the DLSS
// function cache either way.
ORVANE_STREAMLINE_API void UseFake(bool on);
ORVANE_STREAMLINE_API std::vector<Call> Calls();
ORVANE_STREAMLINE_API void ClearCalls();
// What a function answers from now on; for GetFeatureFunction a failure
// also hands out no function.
ORVANE_STREAMLINE_API void SetResult(Function function, sl::Result result);
// The render size the optimal-settings query answers (0 x 0 at first).
ORVANE_STREAMLINE_API void SetOptimalRenderSize(uint32_t width, uint32_t height);

} // namespace sl_test
