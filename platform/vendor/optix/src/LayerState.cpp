/*
 * Keeps one process-wide record of injected failures and call counters behind a single mutex. The
 * layer's entries report to it through EnterCall, LoadFailure and CountLoadAttempt, and the
 * optix_test functions set or read the same record. liveDenoisers stands apart as an atomic, so
 * Reset leaves it alone and it goes on counting the denoisers that still exist.
 */
#include "LayerState.h"

#include <optix/OptixTestHooks.h>

#include <map>
#include <mutex>
#include <string>

namespace optix_layer {

namespace {

struct State {
    std::mutex mutex;
    // std::less<> lets EnterCall look up a const char * without building a string.
    std::map<std::string, OptixResult, std::less<>> failing;
    OptixResult loadFailure = OPTIX_SUCCESS;
    unsigned loadAttempts = 0;
    unsigned tableCalls = 0;
};

State &state() {
    static State s;
    return s;
}

} // namespace

std::atomic<int> liveDenoisers{0};

OptixResult EnterCall(const char *name) {
    State &s = state();
    std::lock_guard lock{s.mutex};
    // Counted before the lookup, so a call that is made to fail still counts.
    ++s.tableCalls;
    const auto it = s.failing.find(name);
    return it == s.failing.end() ? OPTIX_SUCCESS : it->second;
}

OptixResult LoadFailure() {
    State &s = state();
    std::lock_guard lock{s.mutex};
    return s.loadFailure;
}

void CountLoadAttempt() {
    State &s = state();
    std::lock_guard lock{s.mutex};
    ++s.loadAttempts;
}

} // namespace optix_layer

namespace optix_test {


void FailLoad(OptixResult code) {
    auto &s = optix_layer::state();
    std::lock_guard lock{s.mutex};
    s.loadFailure = code;
}

void FailCall(const char *name, OptixResult code) {
    auto &s = optix_layer::state();
    std::lock_guard lock{s.mutex};
    if (code == OPTIX_SUCCESS) s.failing.erase(name);
    else s.failing[name] = code;
}

void Reset() {
    auto &s = optix_layer::state();
    std::lock_guard lock{s.mutex};
    s.failing.clear();
    s.loadFailure = OPTIX_SUCCESS;
    s.loadAttempts = 0;
    s.tableCalls = 0;
}

unsigned LoadAttempts() {
    auto &s = optix_layer::state();
    std::lock_guard lock{s.mutex};
    return s.loadAttempts;
}

unsigned TableCalls() {
    auto &s = optix_layer::state();
    std::lock_guard lock{s.mutex};
    return s.tableCalls;
}

unsigned LiveDenoisers() { return static_cast<unsigned>(optix_layer::liveDenoisers.load()); }

} // namespace optix_test
