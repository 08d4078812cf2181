/*
 * Answers the Streamline entry points with fixed failures, or passes a call on to the fake while
 * that is switched on. slInit and slShutdown never go to the fake: they update one process-wide
 * record behind a mutex, which the sl_test functions read back, configure and reset. That record
 * and the fake's state have separate locks, and no function here holds the first while calling
 * into the fake.
 */
#include "StreamlineFake.h"

#include <streamline/SlTestHooks.h>
#include <streamline/sl.h>

#include <mutex>

namespace {

// Everything after the mutex may be touched only while it is held. The initial initResult makes
// slInit refuse until a test chooses another answer.
struct State {
    std::mutex mutex;
    sl_test::SeenPreferences last;
    unsigned inits = 0, shutdowns = 0;
    sl::Result initResult = sl::Result::eErrorNotSupported;
};

// A function-local static is built on first use, with thread-safe initialisation, so a call made
// during another file's static initialisation still finds it ready.
State &state() {
    static State s;
    return s;
}

} // namespace

// Copies whatever the preferences point at before taking the lock, so the caller may free its
// strings and lists once this returns.
sl::Result slInit(const sl::Preferences &p, uint64_t sdkVersion) {
    sl_test::SeenPreferences seen;
    seen.showConsole = p.showConsole;
    seen.logLevel = p.logLevel;
    // A null list counts as empty whatever its count says. A null entry inside a list becomes an
    // empty string, so later paths keep their positions.
    for (uint32_t i = 0; i < p.numPathsToPlugins && p.pathsToPlugins; ++i)
        seen.pluginPaths.emplace_back(p.pathsToPlugins[i] ? p.pathsToPlugins[i] : u"");
    seen.logsAndDataPath = p.pathToLogsAndData != nullptr;
    seen.allocateCallback = p.allocateCallback != nullptr;
    seen.releaseCallback = p.releaseCallback != nullptr;
    seen.logMessageCallback = p.logMessageCallback != nullptr;
    seen.flags = p.flags;
    for (uint32_t i = 0; i < p.numFeaturesToLoad && p.featuresToLoad; ++i) seen.features.push_back(p.featuresToLoad[i]);
    seen.applicationId = p.applicationId;
    seen.engine = p.engine;
    seen.engineVersion = p.engineVersion ? p.engineVersion : "";
    seen.projectId = p.projectId != nullptr;
    seen.renderAPI = p.renderAPI;
    seen.sdkVersion = sdkVersion;
    State &s = state();
    std::lock_guard lock{s.mutex};
    s.last = std::move(seen);
    ++s.inits;
    return s.initResult;
}

// Counts the call and gives the same answer even if a test made slInit succeed.
sl::Result slShutdown() {
    State &s = state();
    std::lock_guard lock{s.mutex};
    ++s.shutdowns;
    return sl::Result::eErrorNotInitialized;
}

sl::DLSSFunctionCache &slDLSSFunctionCache() {
    static sl::DLSSFunctionCache cache;
    return cache;
}

sl::Result slSetD3DDevice(void *device) {
    if (sl_fake::On()) return sl_fake::SetD3DDevice(device);
    return sl::Result::eErrorNotInitialized;
}

sl::Result slGetFeatureFunction(sl::Feature feature, const char *name, void *&function) {
    if (sl_fake::On()) return sl_fake::GetFeatureFunction(feature, name, function);
    // Nulls the out-parameter as well, so a caller testing only the pointer also sees the failure.
    function = nullptr;
    return sl::Result::eErrorNotInitialized;
}

sl::Result slGetNewFrameToken(sl::FrameToken *&token, const uint32_t *frameIndex) {
    if (sl_fake::On()) return sl_fake::GetNewFrameToken(token, frameIndex);
    token = nullptr;
    return sl::Result::eErrorNotInitialized;
}

sl::Result slSetTag(const sl::ViewportHandle &viewport, const sl::ResourceTag *tags, uint32_t count,
                    void *commandList) {
    if (sl_fake::On()) return sl_fake::SetTag(viewport, tags, count, commandList);
    return sl::Result::eErrorNotInitialized;
}

sl::Result slSetConstants(const sl::Constants &constants, const sl::FrameToken &frame,
                          const sl::ViewportHandle &viewport) {
    if (sl_fake::On()) return sl_fake::SetConstants(constants, frame, viewport);
    return sl::Result::eErrorNotInitialized;
}

sl::Result slEvaluateFeature(sl::Feature feature, const sl::FrameToken &frame, const void *const *inputs,
                             uint32_t count, void *commandList) {
    if (sl_fake::On()) return sl_fake::EvaluateFeature(feature, frame, inputs, count, commandList);
    return sl::Result::eErrorNotInitialized;
}

namespace sl_test {

SeenPreferences LastPreferences() {
    State &s = state();
    std::lock_guard lock{s.mutex};
    return s.last;
}

unsigned InitCalls() {
    State &s = state();
    std::lock_guard lock{s.mutex};
    return s.inits;
}

unsigned ShutdownCalls() {
    State &s = state();
    std::lock_guard lock{s.mutex};
    return s.shutdowns;
}

void SetInitResult(sl::Result result) {
    State &s = state();
    std::lock_guard lock{s.mutex};
    s.initResult = result;
}

// The inner scope releases this lock before UseFake takes the fake's own, so the two are never
// held together.
void Reset() {
    {
        State &s = state();
        std::lock_guard lock{s.mutex};
        s.last = SeenPreferences{};
        s.inits = s.shutdowns = 0;
        s.initResult = sl::Result::eErrorNotSupported;
    }
    UseFake(false);
}

} // namespace sl_test
