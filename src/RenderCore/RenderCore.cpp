/*
 * Builds and tears down a render core and handles the host's changes to its size, AOVs, camera and
 * integrator. The constructor takes the shared device but creates a stream, scene, settings and
 * resources of its own, and registers some of them in process-wide pointers that the destructor
 * withdraws. Setters check their input before storing anything, so a refused call leaves the old
 * state in place. Changes of size or integrator only mark the core for preparation, while a new
 * AOV list waits for the next buffer rebuild.
 */
#include "RenderCore/RenderCore.h"

#include "Internal/Logger.h"
#include "Internal/SettingReads.h"
#include "Internal/SettingsFile.h"
#include "RenderCore/Internal/AOVTable.h"
#include "RenderCore/Internal/GraphSums.h"
#include "Internal/AOVNames.h"
#include "Internal/Records/DeviceResource.h"
#include "RenderCore/Internal/PostProcess/PostProcessStack.h"
#include "RenderCore/Internal/PreparationSlot.h"
#include "Scene/Textures/TextureCompression.h"
#include "RenderCore/PostProcessor.h"
#include "Scene/CameraFaults.h"
#include "Scene/Scene.h"
#include "Scene/SceneStatistics.h"
#include "Scene/ShaderGraph/ParameterBlock.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace orvane {

// Throws when there is no shared device, before any member is created from it. The order below
// matters: the stream must exist before it is handed to the texture compression, and the settings
// file must be read before the shader settings are derived from it.
RenderCore::RenderCore(INTEGRATOR_TYPE type) {
    device = static_cast<compute::Device *>(GetDevice());
    if (!device) {
        const char *message = "a RenderCore needs the shared device: call RenderCore::Initialize first";
        logger::error("{}", message);
        throw std::runtime_error(message);
    }
    scene = std::make_unique<Scene>("default_scene", true);
    stream = std::make_unique<compute::Stream>(device->create_stream());
    integrator = Integrator::CreateIntegrator(device, type);
    camera = std::make_unique<Camera>();
    postProcessStack = std::make_unique<PostProcessStack>(*device);
    graphSums = std::make_unique<GraphSums>();
    // This pointer and the global shader settings below are shared by the process, so the core
    // constructed last takes them over from earlier ones.
    compression::SetDevice(device, stream.get());
    settings = std::make_unique<RenderSettings>();
    preparedSettings = std::make_unique<RenderSettings>();
    // A malformed line of the settings file is logged and skipped; it must
    // never keep a host from rendering.
    ParseSettingsFileTolerant(*settings, "renderer.ini");
    shaderSettings = ShaderSettingsOf(*settings);
    ShaderNode::SetGlobalSettings(&shaderSettings);
    deviceResource = std::make_unique<DeviceResource>();
    deviceResource->shading.parameterBlock =
        std::make_shared<compute::ByteBuffer>(device->create_byte_buffer(parameterBlockBytes));
    // This core's plans take their slots and settings here, never in
    // another core's.
    deviceResource->shading.hostParameters = std::make_shared<ParameterBlock>();
    deviceResource->shading.hostParameters->Reset();
    deviceResource->shading.shaderSettings = &shaderSettings;
    deviceResource->textures.textureBindless =
        std::make_shared<compute::BindlessArray>(device->create_bindless_array(textureBindlessSlots));
}

RenderCore::~RenderCore() {
    // The preparation thread works on this object: it must have ended.
    PreparationSlot::Instance().JoinIfOwnedBy(this);
    // Process-wide pointers that would otherwise dangle.
    if (&ShaderNode::Settings() == &shaderSettings) ShaderNode::SetGlobalSettings(nullptr);
    // Another core may have registered its own stream since; its registration must then stay. The
    // comparison needs this core's stream, so it has to come before the resets below.
    bool compressionIsOurs = false;
    {
        std::lock_guard lock{compression::textureMutex};
        compressionIsOurs = compression::stream == stream.get();
    }
    if (compressionIsOurs) compression::SetDevice(nullptr, nullptr);

    // The stream goes after the objects that were built around it or may have recorded work on it.
    postProcessStack.reset();
    camera.reset();
    deviceResource.reset();
    integrator.reset();
    scene.reset();
    stream.reset();
    preparedSettings.reset();
    settings.reset();
}

// Takes a snapshot: later changes to the render settings reach the shader settings only when this
// is called again and the result stored.
ShaderSettings RenderCore::ShaderSettingsOf(const RenderSettings &s) {
    ShaderSettings out;
    out.jit = s.jit();
    out.glossyFilter = s.glossyFilter;
    out.time = s.time();
    out.compensatedDiffuse = SettingBool(s, "QVM_COMP", false);
    out.useACEScg = s.useACEScg;
    return out;
}

bool RenderCore::Resize(uint32_t w, uint32_t h) {
    if (w == 0u || h == 0u) {
        logger::error("RenderCore::Resize: the render size {} x {} has no pixels; the size stays {} x {}", w, h,
                      width, height);
        return false;
    }
    // Runs before the flags change, so if an allocation throws, the core keeps both its old size
    // and its old preparation state. Clearing preparationFailed keeps a failure at the old size
    // from counting against the new one.
    RebuildAOVs(w, h);
    needsPreparation = true;
    preparationFailed = false;
    return true;
}

void RenderCore::BuildAOVBuffers() { RebuildAOVs(width, height); }

void RenderCore::RebuildAOVs(uint32_t w, uint32_t h) {
    // Built into temporaries first: a bad request leaves table, buffers and
    // resolution as they were.
    std::vector<std::string> requested = requestedAOVs;
    // Gets the copy of the requested names, which replaces the member only once all allocations
    // have succeeded.
    AOVTable table = BuildAOVTable(requested, *settings, progressiveProcessor, w, h);
    // Widened before multiplying: with a 64-bit size_t, 65536 x 65536 gives 4294967296, where
    // 32-bit arithmetic would wrap to 0. A count of 0 selects an empty buffer object below instead
    // of a zero-sized device allocation.
    const size_t pixels = size_t{w} * h;
    auto weights = std::make_unique<compute::Buffer<float>>(
        pixels ? device->create_buffer<float>(pixels) : compute::Buffer<float>{});
    auto storage = std::make_unique<compute::Buffer<compute::float4>>(
        table.elementCount ? device->create_buffer<compute::float4>(table.elementCount)
                           : compute::Buffer<compute::float4>{});
    // From here on the new state is committed; the allocations that could fail in this function's
    // own buffers are done.
    width = w;
    height = h;
    requestedAOVs = std::move(requested);
    graphSums->Drop(); // its runs are in the buffers that go now
    deviceResource->film.aovs = std::move(table.aovs);
    deviceResource->film.pixelWeights = std::move(weights);
    deviceResource->film.aovBuffer = std::move(storage);
    if (integrator) integrator->Resize(device, compute::uint2{w, h}, table.varianceNeeded);
}

// All names are checked before the list is stored. A leading "@" counts as empty because lookups
// cut a name at its first "@", which would leave nothing. The buffers do not change until they are
// next rebuilt.
bool RenderCore::SetAOVs(const std::vector<std::string> &names) {
    for (const std::string &name : names)
        if (name.empty() || name.front() == '@') {
            logger::error("RenderCore::SetAOVs: an AOV name is empty; the requested AOVs stay as they were");
            return false;
        }
    // A caller may pass the member list itself, which then needs no copy.
    if (&names != &requestedAOVs) requestedAOVs = names;
    return true;
}

bool RenderCore::SetCamera(const void *parameters) {
    if (!parameters) {
        logger::error("RenderCore::SetCamera: no camera parameters (null); the camera stays as it was");
        return false;
    }
    // The bytes are copied to a local first, so the caller's block needs no particular alignment,
    // but it must hold at least sizeof(CameraParameters) readable bytes. The later assignment
    // replaces only the CameraParameters part of the camera.
    CameraParameters given;
    std::memcpy(static_cast<void *>(&given), parameters, sizeof(CameraParameters));
    if (const CameraFault fault = FindCameraFault(given)) {
        logger::error("RenderCore::SetCamera: the camera's {} {}; the camera stays as it was",
                      CameraFieldName(fault.field), CameraFaultReason(fault.kind));
        return false;
    }
    *static_cast<CameraParameters *>(camera.get()) = given;
    return true;
}

void RenderCore::SetIntegrator(INTEGRATOR_TYPE type) {
    // A preparation of this render core may still be compiling the old one.
    PreparationSlot::Instance().JoinIfOwnedBy(this);
    integrator = Integrator::CreateIntegrator(device, type);
    needsPreparation = true;
    preparationFailed = false;
}

void RenderCore::StatisticsMode() {
    // The preparation thread may still be using the scene, which is destroyed with its contents by
    // the assignment below.
    PreparationSlot::Instance().JoinIfOwnedBy(this);
    // Additions to a statistics scene only print and sum up their memory.
    scene = std::make_unique<SceneStatistics>();
}

// Drops everything from the first "@", so "normal@3" looks up "normal"; without an "@" the whole
// name is used. The name is tried as given first, then as AOVName translates it. The result points
// into the AOV table and must not be kept across a rebuild.
const AOV *RenderCore::ResolveAOV(const std::string &aovName) const {
    if (!deviceResource) return nullptr;
    const std::string cut = aovName.substr(0, aovName.find('@'));
    const auto &aovs = deviceResource->film.aovs;
    auto it = aovs.find(cut);
    if (it == aovs.end()) it = aovs.find(AOVName(cut));
    return it != aovs.end() ? &it->second : nullptr;
}

// Puts "beauty" first whether or not the table holds it, and skips it in the loop so that it
// appears once. Without device resources the list comes back empty.
void RenderCore::GetAOVNames(std::vector<std::string> &names) const {
    names.clear();
    if (!deviceResource) return;
    names.emplace_back("beauty");
    for (const auto &[name, aov] : deviceResource->film.aovs)
        if (name != "beauty") names.push_back(name);
}

bool RenderCore::GetAOVResolution(const std::string &aovName, uint32_t &w, uint32_t &h) const {
    const AOV *aov = ResolveAOV(aovName);
    if (!aov) {
        logger::error("RenderCore::GetAOVResolution: no AOV \"{}\" is registered (Resize builds the AOVs)", aovName);
        return false;
    }
    // Tested before the custom resolution, because a download that runs the stack returns the
    // stack's image, not the AOV's own buffer. At 960 x 540 with an output scale of 2, the result
    // is 1920 x 1080.
    if (DownloadRunsPostProcess(*aov)) {
        // The stack's output: the render size, doubled by an upscaling denoiser.
        const uint32_t scale = settings->postProcess.OutputScale();
        w = width * scale;
        h = height * scale;
    } else if (aov->HasCustomResolution()) {
        w = aov->width;
        h = aov->height;
    } else {
        w = width;
        h = height;
    }
    return true;
}

// Returns a copy, so later SetCamera calls do not alter a kernel camera already handed out.
KernelCamera RenderCore::CurrentKernelCamera() const {
    KernelCamera kernelCamera;
    camera->FillKernelCamera(&kernelCamera);
    return kernelCamera;
}

COLOR_SPACE RenderCore::SourceColorSpace() const {
    return settings->useACEScg ? COLOR_SPACE::ACESCG : COLOR_SPACE::LINEAR;
}

} // namespace orvane
