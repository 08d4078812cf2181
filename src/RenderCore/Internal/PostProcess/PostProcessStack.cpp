/*
 * Turns one rendered AOV into the image to show. Initialize prepares buffers, shaders and the
 * denoiser for a configuration and size; Execute then averages the AOV's sums, optionally
 * denoises, adds bloom, grades and converts colors, and fills outputImage. Most steps are recorded
 * into the returned command list, but denoising runs at once on the given stream and waits for it.
 * OverrideOutput bypasses all this and shows host pixels. The OptiX context and the one denoiser
 * are shared by all stacks under optixMutex, and the stack that built the denoiser last owns it.
 */
#include "RenderCore/Internal/PostProcess/PostProcessStack.h"

#include "Internal/AOVNames.h"
#include "Internal/ConfigFile.h"
#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/MurmurHash3.h"
#include "RenderCore/Internal/PostProcess/OptixDenoiser.h"

#include <cuda/CudaRuntime.h>
#include <optix/Optix.h>

#include <cmath>
#include <cstring>
#include <mutex>

namespace orvane {

using namespace compute;

namespace {

// The process's OptiX state: created at the first rebuild of any stack with
// denoising and never released by a stack. A table that could not be filled
// stays, so that no later rebuild tries the library again.
std::mutex optixMutex;
std::unique_ptr<OptixFunctionTable> functionTable;
// A non-null table only tells that loading was tried; this flag tells whether it worked. Denoising
// needs both the flag and a context.
bool functionTableFilled = false;
OptixDeviceContext optixContext = nullptr;
std::unique_ptr<OptiXDenoiser> denoiserWrapper;
// The stack whose buffers the denoiser was built on.
const PostProcessStack *denoiserOwner = nullptr;

// The constructor compiles every pair of these sources and targets, 3 * 6 = 18 shaders; Conversion
// compiles a pair outside the lists on first use.
constexpr COLOR_SPACE kSources[] = {COLOR_SPACE::RAW, COLOR_SPACE::LINEAR, COLOR_SPACE::ACESCG};
constexpr COLOR_SPACE kTargets[] = {COLOR_SPACE::RAW,    COLOR_SPACE::LINEAR, COLOR_SPACE::SRGB,
                                    COLOR_SPACE::REC709, COLOR_SPACE::ALPHA,  COLOR_SPACE::ACES_SRGB};

// The AOV's run of the shared buffer, or null when it is not registered.
const AOV *FindAOV(const DeviceResource &resource, const std::string &name) {
    const auto it = resource.film.aovs.find(name);
    return it == resource.film.aovs.end() ? nullptr : &it->second;
}

} // namespace

// Null strings are replaced by empty ones before they reach the formatter.
void optixLogCallback(unsigned int level, const char *tag, const char *message, void *) {
    logger::message("[{}:{}] {}", level, tag ? tag : "", message ? message : "");
}

PostProcessStack::PostProcessStack(Device &d) : device{&d} {
    for (const COLOR_SPACE source : kSources)
        for (const COLOR_SPACE target : kTargets)
            conversionCache.emplace(ConversionKey(source, target), d.compile<1>(TonemappingKernel(source, target)));
    // Doubles an image by repeating each pixel in a 2 x 2 block. With a source width of 4 and an
    // output width of 8, output pixel (5, 3) at index 3 * 8 + 5 = 29 reads source pixel (2, 1) at
    // index 1 * 4 + 2 = 6.
    repeatShader = d.compile<2>([](BufferView<float4> source, BufferView<float4> output, uint sourceWidth) {
        const uint2 p = dispatch_id().xy();
        output.write(size_t{p.y} * dispatch_size_x() + p.x, source.read(size_t{p.y / 2u} * sourceWidth + p.x / 2u));
    });
}

PostProcessStack::~PostProcessStack() {
    std::lock_guard lock{optixMutex};
    // Another stack's denoiser must survive this one, because it works on that stack's buffers.
    if (denoiserOwner != this) return;
    // The denoiser points into this stack's buffers, which go now.
    if (denoiserWrapper) denoiserWrapper->finish();
    denoiserWrapper.reset();
    denoiserOwner = nullptr;
}

// Packs the settings without gaps before hashing: document hash in bytes 0 to 3, switches in 4 to
// 7, three floats in 8 to 19. Equal settings thus give equal bytes, with no padding involved. A
// new setting that affects Initialize must be added here unless the document hash covers it, or
// changing it triggers no rebuild.
uint32_t PostProcessStack::Fingerprint(const PostProcessConfig &c) {
    unsigned char bytes[4 + 4 + 3 * 4] = {};
    const uint32_t documentHash = c.hash();
    std::memcpy(bytes, &documentHash, 4);
    bytes[4] = c.denoise, bytes[5] = c.bloom, bytes[6] = c.upscale, bytes[7] = c.lut;
    std::memcpy(bytes + 8, &c.bloomScale, 4);
    std::memcpy(bytes + 12, &c.bloomIntensity, 4);
    std::memcpy(bytes + 16, &c.bloomThreshold, 4);
    return MurmurHash3_x86_32(bytes, sizeof(bytes), 0u);
}

uint2 PostProcessStack::OutputSize() const noexcept {
    const uint e = config.OutputScale();
    return uint2{width * e, height * e};
}

// Calling this again with the same configuration and size costs only a hash and a comparison.
// Anything else rebuilds the buffers, even if only a bloom value changed.
void PostProcessStack::Initialize(int deviceIndex, Device &d, const DeviceResource *, uint32_t w, uint32_t h,
                                  const PostProcessConfig &newConfig) {
    const uint32_t f = Fingerprint(newConfig);
    if (f == fingerprint && w == width && h == height) return;
    const bool configChanged = f != fingerprint;
    device = &d;
    // A rebuild starts with a new camera, so one stored earlier by SetCamera is gone.
    camera = std::make_unique<KernelCamera>();
    config = newConfig;
    fingerprint = f;
    width = w;
    height = h;
    // A denoiser that failed stays off until a rebuild; clearing the flags gives the new setup
    // another try and lets the ownership warning appear again.
    denoiserFailed = false;
    warnedNotOwner = false;

    if (config.lut) {
        ConfigFile ini{"renderer.ini"};
        const std::string path = ini.Valid() ? ini["LUT"] : std::string();
        if (!path.empty()) {
            // Installed only once it holds a table: a file that cannot be read
            // keeps the table in use before it.
            auto loaded = std::make_unique<LUTTransform>();
            loaded->Compile(d, path);
            if (loaded->Loaded()) lut = std::move(loaded);
        }
        // Said once for each configuration, not again for a new size.
        if (configChanged && !(lut && lut->Loaded())) {
            if (path.empty())
                logger::warning("post-process stack: \"lut\" is on, but renderer.ini names no look-up table (under "
                                "\"LUT\"); the output is not graded");
            else
                logger::warning("post-process stack: \"lut\" is on, but the look-up table \"{}\" could not be "
                                "loaded; the output is not graded",
                                path);
        }
    }

    const size_t n = size_t{w} * h;
    const uint e = config.OutputScale();
    colorBuffer = std::make_unique<InteropBuffer>(d, n);
    if (config.denoise && n > 0) { // an empty frame has nothing to denoise
        albedoBuffer = std::make_unique<InteropBuffer>(d, n);
        normalBuffer = std::make_unique<InteropBuffer>(d, n);
        // The result has e times the width and height: 640 x 360 with a scale of 2 needs 230400 *
        // 4 = 921600 elements.
        denoisedBuffer = std::make_unique<InteropBuffer>(d, n * e * e);
        RebuildDenoiser(deviceIndex, d);
    }

    const uint2 size = OutputSize();
    // The image is kept when its size still fits. Otherwise currentOutput is reset first, as the
    // new image has no content to show until Execute fills it. An empty frame gets an empty image,
    // which makes Execute return early.
    if (!outputImage || any(outputImage.size() != size)) {
        if (currentOutput == &outputImage) currentOutput = nullptr;
        outputImage = n ? d.create_image<float>(PixelStorage::FLOAT4, size, 1u) : Image<float>{};
    }

    if (config.bloom) {
        bloomBuffer = d.create_buffer<float4>(size_t{size.x} * size.y);
        brightPassShader = CompileBloomBrightPass(d);
        compositeShader = CompileBloomComposite(d);
        fastBlur = std::make_unique<FastBlur>(d, size);
    }
}

// Loads OptiX on the first call in the process, then replaces whichever denoiser exists by one
// over this stack's buffers. These must exist already, because their addresses are handed over
// here.
void PostProcessStack::RebuildDenoiser(int deviceIndex, Device &) {
    std::lock_guard lock{optixMutex};
    if (!functionTable) {
        functionTable = std::make_unique<OptixFunctionTable>();
        // The OptiX context is created below from a null CUDA context, meaning the current one, so
        // the device has to be selected first.
        const cudaError_t set = cudaSetDevice(deviceIndex);
        if (set != cudaSuccess)
            logger::warning("CUDA Error {} ({})", cudaGetErrorName(set), cudaGetErrorString(set));
        // A failed device selection is turned into an OptiX error, so that one flag covers both
        // causes.
        const OptixResult loaded = set == cudaSuccess ? initOptiXFunctionTable(functionTable.get())
                                                      : OPTIX_ERROR_CUDA_ERROR;
        functionTableFilled = loaded == OPTIX_SUCCESS;
        if (!functionTableFilled) {
            logger::warning("cannot initialize optix");
        } else {
            OptixDeviceContextOptions options{};
            options.logCallbackFunction = &optixLogCallback;
            options.logCallbackData = nullptr;
            options.logCallbackLevel = 0;
            options.validationMode = OPTIX_DEVICE_CONTEXT_VALIDATION_MODE_OFF;
            const OptixResult created = functionTable->optixDeviceContextCreate(nullptr, &options, &optixContext);
            if (created != OPTIX_SUCCESS) {
                optixContext = nullptr;
                logger::warning("failed to create optix, error code = {}", static_cast<int>(created));
            }
        }
    }
    // The denoiser of another stack, or this stack's previous one, goes: it
    // belongs to the stack that rebuilt last.
    if (denoiserWrapper) denoiserWrapper->finish();
    denoiserWrapper.reset();
    denoiserOwner = nullptr;
    // Without OptiX the stack still works: Denoise returns false and Execute shows the averaged
    // image.
    if (!functionTableFilled || !optixContext) return;

    OptiXDenoiser::Data data;
    data.width = width;
    data.height = height;
    data.color = colorBuffer->Pointer();
    data.albedo = albedoBuffer->Pointer();
    data.normal = normalBuffer->Pointer();
    data.flow = nullptr;
    data.outputs.push_back(denoisedBuffer->Pointer());
    auto denoiser = std::make_unique<OptiXDenoiser>();
    // Tile sizes of 0 mean the whole image in one piece. The AOV model is forced, though upscaling
    // takes precedence in init; temporal mode and flow are off, so each frame is denoised on its
    // own.
    if (!denoiser->init(*functionTable, optixContext, data, 0u, 0u, true, false, false, config.upscale, 0u)) {
        denoiserFailed = true; // logged by init
        return;
    }
    // Published only after init succeeded. On failure the local object is destroyed and releases
    // whatever init had built.
    denoiserWrapper = std::move(denoiser);
    denoiserOwner = this;
}

// Returns true only when denoisedBuffer holds this frame's result; after false, Execute takes the
// path without denoising. It submits its own work to the stream, since the denoiser needs finished
// inputs and cannot be part of a recorded list.
bool PostProcessStack::Denoise(Stream &stream, const DeviceResource &resource, BufferView<float4> source) {
    std::lock_guard lock{optixMutex};
    if (!functionTableFilled || !optixContext || denoiserFailed) return false; // logged when it happened
    if (denoiserOwner != this || !denoiserWrapper) {
        if (!warnedNotOwner)
            logger::warning("post-process stack: the denoiser belongs to another render core; this one's images "
                            "are not denoised until it is set up again");
        // Set so that the warning comes once per setup and not with each frame.
        warnedNotOwner = true;
        return false;
    }
    const size_t n = size_t{width} * height;
    const SharedKernels *kernels = SharedKernels::Manager();
    const BufferView<float> weights = resource.film.pixelWeights->view();
    stream << colorBuffer->view().copy_from(source);
    for (const auto &[feature, buffer] : {std::pair{AOV_ALBEDO, albedoBuffer.get()}, std::pair{AOV_NORMAL, normalBuffer.get()}}) {
        const AOV *guide = FindAOV(resource, AOVName(feature));
        // The guide's whole run must lie inside the shared buffer: offset 2n fits a buffer of 3n
        // elements, but not one of less.
        if (guide && guide->offset + n <= resource.film.aovBuffer->size()) {
            stream << buffer->view().copy_from(resource.film.aovBuffer->view(guide->offset, n));
        } else {
            logger::warning("post-process stack: the denoiser's guide \"{}\" is not rendered; it is taken as 0",
                            AOVName(feature));
            // Without this the buffer would keep the guide of an earlier frame.
            stream << kernels->ZeroOut(*buffer);
        }
    }
    // The denoiser sees averages: the sums grow with the sample count, and
    // guides must not change their meaning with it.
    for (InteropBuffer *buffer : {colorBuffer.get(), albedoBuffer.get(), normalBuffer.get()})
        stream << kernels->Normalize(buffer->view(), weights, AOV_NORMALIZATION::PIXEL_WEIGHT);
    // exec works through CUDA's null stream, which does not wait for this stream, so the copies
    // and divisions above must be finished before it starts.
    stream.synchronize();
    if (!denoiserWrapper->exec(0.0f)) {
        denoiserFailed = true; // logged by exec
        return false;
    }
    return true;
}

// On a hit only the key counts; source and target matter when a shader has to be compiled. One key
// must therefore always come with the same pair.
const ConversionShader &PostProcessStack::Conversion(uint32_t key, COLOR_SPACE source, COLOR_SPACE target) {
    auto it = conversionCache.find(key);
    if (it == conversionCache.end())
        it = conversionCache.emplace(key, device->compile<1>(TonemappingKernel(source, target))).first;
    return it->second;
}

// Needs a prior Initialize with a size that the film buffers cover. On an early return the list is
// empty, currentOutput keeps its value, and producedLast stays false.
Command PostProcessStack::Execute(Stream *stream, const DeviceResource *resource, const std::string &aovName, uint32_t,
                                  COLOR_SPACE source, COLOR_SPACE target) {
    commandList.clear();
    denoisedLast = false;
    producedLast = false;
    if (!colorBuffer || !outputImage || !stream || !resource) return commandList.commit();
    const size_t n = size_t{width} * height;
    if (!resource->film.aovBuffer || !resource->film.pixelWeights || resource->film.pixelWeights->size() < n) {
        logger::error("post-process stack: the render core's buffers do not match the stack's size {}x{}", width,
                      height);
        return commandList.commit();
    }
    const SharedKernels *kernels = SharedKernels::Manager();
    const uint e = config.OutputScale();
    const AOV *aov = FindAOV(*resource, aovName);
    const bool present = aov && aov->offset + n <= resource->film.aovBuffer->size();
    if (!present) logger::warning("post-process stack: no AOV \"{}\" is rendered; its image is black", aovName);

    // The buffer that the later steps work on: the denoised buffer when it is
    // twice the size, else the color buffer.
    InteropBuffer &work = e == 2u ? *denoisedBuffer : *colorBuffer;
    // This call finishes its work before it returns, while the commands below are only recorded,
    // so they find a complete denoisedBuffer.
    const bool denoised =
        present && config.denoise && Denoise(*stream, *resource, resource->film.aovBuffer->view(aov->offset, n));
    if (denoised) {
        // At scale 1 the later steps work on colorBuffer, so the result is brought there; at scale
        // 2 they use denoisedBuffer itself.
        if (e == 1u) commandList << colorBuffer->view().copy_from(denoisedBuffer->view());
    } else {
        // The sums are copied afresh because Denoise may have failed after it had already averaged
        // colorBuffer; dividing that again by the weights would darken or brighten the image.
        if (present) {
            commandList << colorBuffer->view().copy_from(resource->film.aovBuffer->view(aov->offset, n))
                        << kernels->Normalize(colorBuffer->view(), resource->film.pixelWeights->view(),
                                              AOV_NORMALIZATION::PIXEL_WEIGHT);
        } else {
            commandList << kernels->ZeroOut(*colorBuffer);
        }
        // Without a denoised result the upscaled size is still owed to the later steps, so the
        // pixels are repeated.
        if (e == 2u) commandList << repeatShader(colorBuffer->view(), denoisedBuffer->view(), width).dispatch(OutputSize());
    }
    denoisedLast = denoised;

    const bool colorAOV = aov && (!aov->lightPathRule.empty() || aovName == "beauty");
    if (config.bloom && fastBlur) {
        const uint2 size = outputImage.size();
        // The radius grows exponentially: a bloomScale of 0 gives 1, 0.5 gives 2^4 = 16, and 1
        // gives 2^8 = 256.
        const float radius = std::exp2(8.0f * config.bloomScale);
        // Bright pass and composite work on the image, whereas grading and conversion work on the
        // buffer, hence the copy there and back. The blur must lie between the two passes, as both
        // use bloomBuffer.
        commandList << kernels->FillImage(outputImage, work.view())
                    << brightPassShader(outputImage.view(0u), bloomBuffer.view(), config.bloomThreshold).dispatch(size);
        fastBlur->Execute(commandList, bloomBuffer.view(), size.x, size.y, radius);
        commandList << compositeShader(outputImage.view(0u), bloomBuffer.view(), config.bloomIntensity).dispatch(size)
                    << kernels->CopyImageToBuffer(outputImage, work.view());
    }
    // Grading precedes the conversion, so the table is applied to values in the source space.
    if (lut && lut->Loaded()) commandList << lut->Transform(work.view());
    if (source != target) {
        // Color spaces concern color AOVs; the others only get alpha 1.
        const uint32_t key = colorAOV ? ConversionKey(source, target) : 0u;
        const uint threads = static_cast<uint>(work.size());
        commandList << Conversion(key, colorAOV ? source : COLOR_SPACE::RAW, colorAOV ? target : COLOR_SPACE::RAW)(
                           work.view(), work.view())
                           .dispatch(threads);
    }
    commandList << kernels->FillImage(outputImage, work.view());
    currentOutput = &outputImage;
    producedLast = true;
    return commandList.commit();
}

// Needs no earlier Initialize. The pixels must be w * h packed float4 values; the final
// synchronize completes the upload before returning, so the caller may then reuse its memory.
void PostProcessStack::OverrideOutput(Device &d, Stream *stream, const void *pixels, uint32_t w, uint32_t h,
                                      COLOR_SPACE source, COLOR_SPACE target) {
    if (!stream || !pixels || w == 0u || h == 0u) return;
    if (!overrideImage || any(overrideImage.size() != uint2{w, h})) {
        if (currentOutput == &overrideImage) currentOutput = nullptr;
        overrideBuffer = d.create_buffer<float4>(size_t{w} * h);
        overrideImage = d.create_image<float>(PixelStorage::FLOAT4, uint2{w, h}, 1u);
    }
    *stream << overrideBuffer.copy_from(pixels);
    if (source != target)
        *stream << Conversion(ConversionKey(source, target), source, target)(overrideBuffer.view(), overrideBuffer.view())
                       .dispatch(static_cast<uint>(overrideBuffer.size()));
    *stream << SharedKernels::Manager()->FillImage(overrideImage, overrideBuffer.view()) << synchronize();
    // This image stays the current output until Execute next completes and switches back.
    currentOutput = &overrideImage;
}

void PostProcessStack::SetCamera(const KernelCamera *c) {
    if (!c) return;
    if (!camera) camera = std::make_unique<KernelCamera>();
    // Stores a byte copy, so later changes to the caller's camera have no effect here.
    std::memcpy(static_cast<void *>(camera.get()), c, sizeof(KernelCamera));
}

} // namespace orvane
