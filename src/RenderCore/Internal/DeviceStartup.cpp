// RenderCore's process-wide start-up, shut-down, accessors and logging.
#include "RenderCore/RenderCore.h"

#include "Internal/Logger.h"
#include "Internal/Utility/FileUtils.h"
#include "RenderCore/Internal/SharedDevice.h"
#include "Internal/ImageKernels/SharedKernels.h"
#include "RenderCore/Internal/SharedResource.h"
#include "RenderCore/Internal/StreamlineInitializer.h"
#include "Scene/Scene.h"

#include <cstring>
#include <memory>

namespace orvane {

// Empty until Initialize sets it, either to the path it is given or, when that is empty, to the
// library's own directory.
std::string RenderCore::workingPath;

namespace {

// Kept from the first start-up on "dx" to process exit, also when Streamline
// failed to start: it is never started twice.
std::unique_ptr<StreamlineInitializer> streamlineInitializer;

// "YYYY-MM-DD HH:MM:SS" from the compiler's __DATE__ ("Mmm dd yyyy") and
// __TIME__ ("hh:mm:ss").
std::string BuildTimeStamp() {
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char *date = __DATE__;
    int month = 1;
    for (int m = 0; m < 12; ++m)
        if (std::strncmp(date, months[m], 3) == 0) month = m + 1;
    // __DATE__ pads a one-digit day with a space, so day " 7" has its blank turned into '0' and
    // reads "07"; a day such as "17" keeps both characters.
    const char day0 = date[4] == ' ' ? '0' : date[4];
    std::string stamp;
    stamp.append(date + 7, 4);
    stamp += '-';
    // Two digits by division and remainder: month 3 gives '0' and '3', month 11 gives '1' and '1'.
    stamp += static_cast<char>('0' + month / 10);
    stamp += static_cast<char>('0' + month % 10);
    stamp += '-';
    stamp += day0;
    stamp += date[5];
    stamp += ' ';
    stamp += __TIME__;
    return stamp;
}

} // namespace

// May be called again: the context is kept, and so are the device and its stream while the backend
// name stays the same. The two managers are set up anew by each call.
void RenderCore::Initialize(std::string path, std::string backend, int deviceIndex) {
    // Both managers are given the device's raw pointer at the end of this method, so they let go
    // of it before the device may be replaced below.
    SharedResource::Reset();
    SharedKernels::Reset();
    workingPath = path.empty() ? utility::GetLibraryDirectory() : path;
    SharedDevice &record = EnsureSharedDevice();
    // Comes ahead of the context and device, because Streamline has to be in place before the
    // graphics device is made.
    if (backend == "dx" && !streamlineInitializer)
        streamlineInitializer = std::make_unique<StreamlineInitializer>(workingPath);
    if (!record.context) {
        // The binary IO object is built on the context, so a new context brings a new one with it.
        record.context = std::make_unique<compute::Context>(workingPath);
        record.cacheIO.reset();
        record.cacheIO = std::make_unique<io::OrvaneLCIO>(*record.context);
    }
    if (!record.device || record.device->backend_name() != backend) {
        logger::message("initialize {} backend", backend);
        // The stream was created from the device and therefore goes first. The new device gets a
        // raw pointer to cacheIO, which must outlive it.
        record.stream.reset();
        record.device.reset();
        compute::DeviceConfig config;
        config.binary_io = record.cacheIO.get();
        config.device_index = deviceIndex >= 0 ? deviceIndex : -1; // -1: the backend's default device
        record.device = std::make_unique<compute::Device>(record.context->create_device(backend, config));
        record.stream = std::make_unique<compute::Stream>(record.device->create_stream());
    }
    SharedKernels::Manager()->Init(record.device.get());
    SharedResource::Manager()->Init(record.device.get());
}

// Releases what depends on the device before the device itself. On backends other than "cuda" and
// "metal" the device and stream stay, and a later Initialize with the same name picks them up
// again.
void RenderCore::Uninitialize() {
    Scene::FlushAssets();
    SharedDevice *record = GetSharedDevice();
    if (!record) return;
    record->deviceManager.reset();
    SharedKernels::Reset();
    SharedResource::Reset();
    if (!record->device) return;
    // A copy, since the name is tested once more after the device is gone.
    const std::string name = record->device->backend_name();
    if (name == "cuda" || name == "metal") {
        record->stream.reset();
        record->device.reset();
    }
    if (name == "metal") record->context.reset();
}

// Gives an empty string as long as there is no device.
std::string RenderCore::Backend() {
    const SharedDevice *record = GetSharedDevice();
    return record && record->device ? record->device->backend_name() : std::string();
}

std::string RenderCore::BuildInfo() { return "Ver. 0.9.18; build " + BuildTimeStamp(); }

// The pointer stays owned by the shared record; null before start-up or once the device is
// released.
void *RenderCore::GetDevice() {
    SharedDevice *record = GetSharedDevice();
    return record ? record->device.get() : nullptr;
}

void *RenderCore::GetDeviceHandle() {
    // The CPU device has no native handle of its own; the device object is
    // what identifies it.
    return GetDevice();
}

// Also 0 when there is no device manager, so 0 alone does not show that a device exists.
int RenderCore::GetDeviceIdx() {
    const SharedDevice *record = GetSharedDevice();
    return record && record->deviceManager ? static_cast<int>(record->deviceManager->DeviceIdx()) : 0;
}

// The text goes in as a string view, not as a format string, so braces in a message are printed as
// they are.
void RenderCore::LogMessage(const std::string &message) {
    logger::default_logger().log(spdlog::level::info, spdlog::string_view_t{message});
}

void RenderCore::LogWarning(const std::string &message) {
    logger::default_logger().log(spdlog::level::warn, spdlog::string_view_t{message});
}

void RenderCore::LogError(const std::string &message) {
    logger::default_logger().log(spdlog::level::err, spdlog::string_view_t{message});
}

void RenderCore::SetLogLevel(unsigned level) { logger::set_log_level(level); }

} // namespace orvane
