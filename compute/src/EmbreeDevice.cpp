#include "EmbreeDevice.h"

#include <orvane/compute/Log.h>

#include <string>

namespace orvane::compute::internal {

namespace {

const char *error_name(RTCError e) {
    switch (e) {
    case RTC_ERROR_NONE: return "no error";
    case RTC_ERROR_UNKNOWN: return "unknown error";
    case RTC_ERROR_INVALID_ARGUMENT: return "invalid argument";
    case RTC_ERROR_INVALID_OPERATION: return "invalid operation";
    case RTC_ERROR_OUT_OF_MEMORY: return "out of memory";
    case RTC_ERROR_UNSUPPORTED_CPU: return "unsupported CPU";
    case RTC_ERROR_CANCELLED: return "cancelled";
    }
    return "unknown error";
}

void on_error(void *, RTCError code, const char *message) {
    log(LogLevel::error, std::string{"Embree: "} + error_name(code) + (message ? std::string{": "} + message : ""));
}

#ifdef ORVANE_COMPUTE_PLAIN_THREADS
// Embree builds its structures on oneTBB's workers, whose hand-over
// ThreadSanitizer cannot see: our bounds callbacks would seem to race with
// the thread that filled the boxes. With the layer's dispatch on plain
// threads (the ThreadSanitize build), a build runs on the thread that
// commits it, so the callbacks' accesses are ordered as the code says.
constexpr const char *deviceConfig = "threads=1";
#else
constexpr const char *deviceConfig = nullptr;
#endif

struct DeviceHolder {
    RTCDevice device = nullptr;
    DeviceHolder() {
        device = rtcNewDevice(deviceConfig);
        if (!device) fatal("Embree: cannot create a device (" + std::string{error_name(rtcGetDeviceError(nullptr))} + ")");
        rtcSetDeviceErrorFunction(device, on_error, nullptr);
    }
    // Scenes and geometries hold references of their own, so releasing here
    // is safe whatever still lives at exit.
    ~DeviceHolder() { rtcReleaseDevice(device); }
};

} // namespace

RTCDevice embree_device() {
    static DeviceHolder holder;
    return holder.device;
}

void embree_clear_error() { (void)rtcGetDeviceError(embree_device()); }

bool embree_check(std::string_view what) {
    const RTCError e = rtcGetDeviceError(embree_device());
    if (e == RTC_ERROR_NONE) return true;
    log(LogLevel::error, std::string{what} + ": " + error_name(e));
    return false;
}

} // namespace orvane::compute::internal
