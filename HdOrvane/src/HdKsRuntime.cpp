/*
 * Counts the live delegates under one mutex and starts or stops the core's device by that count.
 * InitializeCore raises the count and DelegateGone lowers it without stopping the device.
 * PluginGone stops it, provided the count is 0 and MarkDelegateCreated was called since the last
 * stop.
 */
#include "HdKsRuntime.h"

#include "Internal/Logger.h"
#include "RenderCore/RenderCore.h"

#include <mutex>

namespace {
std::mutex runtimeMutex;
int liveDelegates = 0;
bool delegateCreated = false;
std::string runningBackend;
} // namespace

namespace HdKsRuntime {

void InitializeCore(const std::string &backend) {
    std::lock_guard<std::mutex> lock(runtimeMutex);
    if (liveDelegates == 0) {
        orvane::RenderCore::Initialize("", backend, -1);
        runningBackend = backend;
    } else if (backend != runningBackend) {
        orvane::logger::warning("HdOrvane: a delegate on the \"{}\" backend lives; this delegate renders on it "
                                "instead of \"{}\"",
                                runningBackend, backend);
    }
    ++liveDelegates;
}

void DelegateGone() {
    std::lock_guard<std::mutex> lock(runtimeMutex);
    if (liveDelegates > 0) --liveDelegates;
}

void PluginGone() {
    std::lock_guard<std::mutex> lock(runtimeMutex);
    // When several plug-ins go in turn, the first to pass this test clears the flag, so the later
    // ones return here.
    if (!delegateCreated || liveDelegates > 0) return;
    orvane::RenderCore::Uninitialize();
    delegateCreated = false;
}

int LiveDelegates() {
    std::lock_guard<std::mutex> lock(runtimeMutex);
    return liveDelegates;
}

bool DelegateCreated() {
    std::lock_guard<std::mutex> lock(runtimeMutex);
    return delegateCreated;
}

void MarkDelegateCreated() {
    std::lock_guard<std::mutex> lock(runtimeMutex);
    delegateCreated = true;
}

} // namespace HdKsRuntime
