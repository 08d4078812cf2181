// The entry points of the OptiX layer: the device context, the denoiser and
// the library's query of the function table.
#include "LayerState.h"

#include <optix/Optix.h>
#include <optix/OptixLoader.h>

#include <orvane/compute/Compute.h>
#include <orvane/compute/Denoiser.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>

using namespace orvane::compute;

// Filters of the layer, compiled once per context.
struct OptixDeviceContext_t {
    // Declared first and so destroyed last, after the shaders compiled from it.
    Device device;
    // Obtained from the device; the layer does not delete it.
    DenoiserExt *ext = nullptr;
    // A copy of the caller's options, but the callback's data pointer in it must stay valid as
    // long as messages can be logged.
    OptixDeviceContextOptions options;
    // output = (1 - b) * denoised + b * input, alpha from the input.
    Shader<2, BufferView<float4>, BufferView<float4>, BufferView<float4>, float> blend;
    // Bilinear 2x upsampling with clamp-to-edge reads.
    Shader<2, BufferView<float4>, BufferView<float4>, uint2> upsample;
    // Per row: sums of log luminance and of the log of each channel, and the
    // count of pixels that took part.
    Shader<1, BufferView<float4>, BufferView<double4>, uint> logRows;
};

// A denoiser gets its context, model and options on creation, its size from setup, and its filter
// from the first invoke that needs one. The context is held by plain pointer, so it must outlive
// the denoiser.
struct OptixDenoiser_t {
    OptixDeviceContext context = nullptr;
    OptixDenoiserModelKind model = OPTIX_DENOISER_MODEL_KIND_HDR;
    OptixDenoiserOptions options;
    unsigned width = 0, height = 0; // from setup; 0 before it
    // Runs all of this denoiser's work; the CUstream that callers pass is ignored. It is declared
    // before the filter created on it, so the filter is destroyed first.
    Stream stream;
    std::shared_ptr<DenoiserExt::Denoiser> filter;
    // What the filter was set up for, so that it is set up again only when
    // the images move.
    CUdeviceptr filterInput = 0, filterAlbedo = 0, filterNormal = 0, filterScratch = 0;
};

namespace {

constexpr unsigned kStateBytes = 256;
constexpr unsigned kOverlapPixels = 64;         // the filter's reach: 2 x (1 + 2 + 4 + 8 + 16) rounded up
constexpr size_t kInternalGuidePixelBytes = 16; // a float4 per pixel

bool upscaling(OptixDenoiserModelKind m) {
    return m == OPTIX_DENOISER_MODEL_KIND_UPSCALE2X || m == OPTIX_DENOISER_MODEL_KIND_TEMPORAL_UPSCALE2X;
}

// A range test, so it relies on the model kinds being numbered without foreign values between
// these two.
bool knownModel(unsigned m) { return m >= OPTIX_DENOISER_MODEL_KIND_HDR && m <= OPTIX_DENOISER_MODEL_KIND_TEMPORAL_UPSCALE2X; }

// The device is the CPU one, so a CUdeviceptr here is a plain host address.
float4 *pixels(CUdeviceptr p) { return reinterpret_cast<float4 *>(static_cast<uintptr_t>(p)); }

// A packed float4 image of exactly w x h pixels (strides 0 mean packed).
bool packedImage(const OptixImage2D &image, unsigned w, unsigned h) {
    // For w = 100 the row stride may be 0 or 1600 bytes. The shaders index pixels as y * w + x, so
    // a padded row would shift every row after it.
    if (!image.data || image.width != w || image.height != h) return false;
    if (image.format != OPTIX_PIXEL_FORMAT_FLOAT4) return false;
    if (image.pixelStrideInBytes != 0 && image.pixelStrideInBytes != 16) return false;
    return image.rowStrideInBytes == 0 || image.rowStrideInBytes == 16u * w;
}

// Ignores the strides, so the image must have passed packedImage first.
BufferView<float4> view(const OptixImage2D &image) {
    return BufferView<float4>{pixels(image.data), size_t{image.width} * image.height};
}

void log(OptixDeviceContext context, unsigned level, const char *message) {
    const OptixDeviceContextOptions &o = context->options;
    // Lower levels are more urgent: a message of level 2 reaches a callback whose level is 2 or
    // more, and not one set to 1.
    if (o.logCallbackFunction && static_cast<int>(level) <= o.logCallbackLevel)
        o.logCallbackFunction(level, "DENOISER", message, o.logCallbackData);
}

const char *errorName(OptixResult r) {
    // There is no default case, so a code that is not listed falls through to the unknown name
    // below. The strings are literals that callers must not free.
    switch (r) {
    case OPTIX_SUCCESS: return "OPTIX_SUCCESS";
    case OPTIX_ERROR_INVALID_VALUE: return "OPTIX_ERROR_INVALID_VALUE";
    case OPTIX_ERROR_HOST_OUT_OF_MEMORY: return "OPTIX_ERROR_HOST_OUT_OF_MEMORY";
    case OPTIX_ERROR_INVALID_OPERATION: return "OPTIX_ERROR_INVALID_OPERATION";
    case OPTIX_ERROR_NOT_SUPPORTED: return "OPTIX_ERROR_NOT_SUPPORTED";
    case OPTIX_ERROR_UNSUPPORTED_ABI_VERSION: return "OPTIX_ERROR_UNSUPPORTED_ABI_VERSION";
    case OPTIX_ERROR_FUNCTION_TABLE_SIZE_MISMATCH: return "OPTIX_ERROR_FUNCTION_TABLE_SIZE_MISMATCH";
    case OPTIX_ERROR_INVALID_ENTRY_FUNCTION_OPTIONS: return "OPTIX_ERROR_INVALID_ENTRY_FUNCTION_OPTIONS";
    case OPTIX_ERROR_LIBRARY_NOT_FOUND: return "OPTIX_ERROR_LIBRARY_NOT_FOUND";
    case OPTIX_ERROR_ENTRY_SYMBOL_NOT_FOUND: return "OPTIX_ERROR_ENTRY_SYMBOL_NOT_FOUND";
    case OPTIX_ERROR_CUDA_ERROR: return "OPTIX_ERROR_CUDA_ERROR";
    case OPTIX_ERROR_INTERNAL_ERROR: return "OPTIX_ERROR_INTERNAL_ERROR";
    }
    return "OPTIX_ERROR_UNKNOWN";
}

const char *errorString(OptixResult r) {
    switch (r) {
    case OPTIX_SUCCESS: return "Success";
    case OPTIX_ERROR_INVALID_VALUE: return "Invalid value";
    case OPTIX_ERROR_HOST_OUT_OF_MEMORY: return "Host is out of memory";
    case OPTIX_ERROR_INVALID_OPERATION: return "Invalid operation";
    case OPTIX_ERROR_NOT_SUPPORTED: return "Not supported";
    case OPTIX_ERROR_UNSUPPORTED_ABI_VERSION: return "Unsupported ABI version";
    case OPTIX_ERROR_FUNCTION_TABLE_SIZE_MISMATCH: return "Function table size mismatch";
    case OPTIX_ERROR_INVALID_ENTRY_FUNCTION_OPTIONS: return "Invalid options to entry function";
    case OPTIX_ERROR_LIBRARY_NOT_FOUND: return "Library not found";
    case OPTIX_ERROR_ENTRY_SYMBOL_NOT_FOUND: return "Entry symbol not found";
    case OPTIX_ERROR_CUDA_ERROR: return "CUDA error";
    case OPTIX_ERROR_INTERNAL_ERROR: return "Internal error";
    }
    return "Unknown error";
}

// ---- the entries ----------------------------------------------------------------------

const char *getErrorName(OptixResult r) {
    // Only the count matters here: the function returns a string, so a failure injected under this
    // name has no effect.
    optix_layer::EnterCall("optixGetErrorName");
    return errorName(r);
}

const char *getErrorString(OptixResult r) {
    optix_layer::EnterCall("optixGetErrorString");
    return errorString(r);
}

// The CUcontext is not used. An injected failure returns before the handle is touched, while later
// failures leave it null.
OptixResult deviceContextCreate(CUcontext, const OptixDeviceContextOptions *options, OptixDeviceContext *context) {
    if (const OptixResult r = optix_layer::EnterCall("optixDeviceContextCreate")) return r;
    if (!context) return OPTIX_ERROR_INVALID_VALUE;
    *context = nullptr;
    // Held by unique_ptr until the end, so the early returns below free the half-built context.
    auto c = std::unique_ptr<OptixDeviceContext_t>(new (std::nothrow) OptixDeviceContext_t{});
    if (!c) return OPTIX_ERROR_HOST_OUT_OF_MEMORY;
    if (options) c->options = *options;
    c->device = Context{"."}.create_device("cpu");
    c->ext = c->device.extension<DenoiserExt>();
    if (!c->ext) return OPTIX_ERROR_INTERNAL_ERROR;
    // Each thread reads pixel i of both images before it writes pixel i and touches no other, so
    // output may be the same buffer as denoised. The upscaling path of denoiserInvoke depends on
    // this.
    c->blend = c->device.compile<2>([](BufferView<float4> denoised, BufferView<float4> input, BufferView<float4> output,
                                       float b) {
        const size_t i = size_t{dispatch_y()} * dispatch_size_x() + dispatch_x();
        const float4 d = denoised.read(i), in = input.read(i);
        // Written so that b = 1 gives the input and b = 0 the filter's result exactly.
        output.write(i, make_float4((1.0f - b) * d.xyz() + b * in.xyz(), in.w));
    });
    c->upsample = c->device.compile<2>([](BufferView<float4> source, BufferView<float4> output, uint2 size) {
        const uint x = dispatch_x(), y = dispatch_y();
        // Output pixel centres in source pixels: (x + 0.5) / 2 - 0.5.
        const float sx = std::max(0.5f * float(x) - 0.25f, 0.0f), sy = std::max(0.5f * float(y) - 0.25f, 0.0f);
        // Output columns 0, 1, 2 and 3 sample source positions 0, 0.25, 0.75 and 1.25. In a source
        // two pixels wide, column 3 gets x0 = x1 = 1, so the edge pixel is blended with itself.
        const uint x0 = std::min(uint(sx), size.x - 1u), y0 = std::min(uint(sy), size.y - 1u);
        const uint x1 = std::min(x0 + 1u, size.x - 1u), y1 = std::min(y0 + 1u, size.y - 1u);
        const float tx = sx - float(x0), ty = sy - float(y0);
        const auto at = [&](uint px, uint py) { return source.read(size_t{py} * size.x + px); };
        const float4 top = (1.0f - tx) * at(x0, y0) + tx * at(x1, y0);
        const float4 bottom = (1.0f - tx) * at(x0, y1) + tx * at(x1, y1);
        // Rows of the output are twice as long as the source's: with a source 3 pixels wide,
        // output pixel (1, 2) lands at 2 * 6 + 1 = 13.
        output.write(size_t{y} * (2u * size.x) + x, (1.0f - ty) * top + ty * bottom);
    });
    // One thread sums one whole row and writes only its own element, so no two threads share a
    // sum. Doubles keep the small terms of long rows from being lost.
    c->logRows = c->device.compile<1>([](BufferView<float4> image, BufferView<double4> rows, uint width) {
        const uint y = dispatch_x();
        double4 sum{};
        for (uint x = 0; x < width; ++x) {
            const float4 p = image.read(size_t{y} * width + x);
            const float lum = 0.2126f * p.x + 0.7152f * p.y + 0.0722f * p.z;
            if (!std::isfinite(lum)) continue;
            // Keeps black and negative values out of the logarithm, where zero would give minus
            // infinity and spoil the whole sum. A black pixel adds log(1e-8), about -18.4,
            // instead.
            constexpr float floor = 1e-8f;
            sum.x += std::log(std::max(lum, floor));
            sum.y += std::log(std::max(p.x, floor));
            sum.z += std::log(std::max(p.y, floor));
            sum.w += std::log(std::max(p.z, floor));
        }
        rows.write(y, sum);
    }, ShaderOption{}, uint3{8u, 1u, 1u}); // a row per thread: small blocks keep every core busy
    *context = c.release();
    return OPTIX_SUCCESS;
}

// A null context is accepted, since deleting null does nothing. Denoisers made from the context
// must be destroyed before it, because they keep using its device and shaders.
OptixResult deviceContextDestroy(OptixDeviceContext context) {
    if (const OptixResult r = optix_layer::EnterCall("optixDeviceContextDestroy")) return r;
    delete context;
    return OPTIX_SUCCESS;
}

// The denoiser handle is written only on success; on failure the caller's variable keeps its old
// value.
OptixResult denoiserCreate(OptixDeviceContext context, OptixDenoiserModelKind modelKind,
                           const OptixDenoiserOptions *options, OptixDenoiser *denoiser) {
    if (const OptixResult r = optix_layer::EnterCall("optixDenoiserCreate")) return r;
    if (!context || !denoiser || !knownModel(modelKind)) return OPTIX_ERROR_INVALID_VALUE;
    auto d = std::unique_ptr<OptixDenoiser_t>(new (std::nothrow) OptixDenoiser_t{});
    if (!d) return OPTIX_ERROR_HOST_OUT_OF_MEMORY;
    d->context = context;
    d->model = modelKind;
    if (options) d->options = *options;
    // Each denoiser has a stream of its own, so waiting for it does not wait for the work of other
    // denoisers.
    d->stream = context->device.create_stream();
    *denoiser = d.release();
    ++optix_layer::liveDenoisers;
    return OPTIX_SUCCESS;
}

// Null is refused here, unlike in deviceContextDestroy, so the live count falls only for a real
// denoiser. An injected failure leaves the denoiser alive and counted.
OptixResult denoiserDestroy(OptixDenoiser denoiser) {
    if (const OptixResult r = optix_layer::EnterCall("optixDenoiserDestroy")) return r;
    if (!denoiser) return OPTIX_ERROR_INVALID_VALUE;
    delete denoiser;
    --optix_layer::liveDenoisers;
    return OPTIX_SUCCESS;
}

// Room for one float4 image of the input size, which holds the filter's result before blending.
// The size_t cast comes first so that the product is not computed in 32 bits.
size_t scratchBytes(unsigned w, unsigned h) { return size_t{w} * h * sizeof(float4); }

OptixResult computeMemoryResources(OptixDenoiser denoiser, unsigned w, unsigned h, OptixDenoiserSizes *sizes) {
    if (const OptixResult r = optix_layer::EnterCall("optixDenoiserComputeMemoryResources")) return r;
    if (!denoiser || !sizes || w == 0 || h == 0) return OPTIX_ERROR_INVALID_VALUE;
    *sizes = OptixDenoiserSizes{};
    sizes->stateSizeInBytes = kStateBytes;
    sizes->withoutOverlapScratchSizeInBytes = scratchBytes(w, h);
    // The overlap is added on both sides of each axis. For 1920 x 1080 the plain scratch is
    // 33,177,600 bytes, and with overlap it is 2048 x 1208 x 16 = 39,583,744. Setup and invoke ask
    // for only the plain size.
    sizes->withOverlapScratchSizeInBytes = scratchBytes(w + 2 * kOverlapPixels, h + 2 * kOverlapPixels);
    sizes->overlapWindowSizeInPixels = kOverlapPixels;
    sizes->internalGuideLayerPixelSizeInBytes = kInternalGuidePixelBytes;
    return OPTIX_SUCCESS;
}

// Records the size and checks the buffers, but keeps neither pointer: invoke takes them again and
// repeats the checks. A failed setup leaves the former size and filter in place.
OptixResult denoiserSetup(OptixDenoiser denoiser, CUstream, unsigned w, unsigned h, CUdeviceptr state,
                          size_t stateBytes, CUdeviceptr scratch, size_t scratchSize) {
    if (const OptixResult r = optix_layer::EnterCall("optixDenoiserSetup")) return r;
    if (!denoiser || w == 0 || h == 0 || !state || stateBytes < kStateBytes) return OPTIX_ERROR_INVALID_VALUE;
    if (!scratch || scratchSize < scratchBytes(w, h)) return OPTIX_ERROR_INVALID_VALUE;
    denoiser->width = w;
    denoiser->height = h;
    // The filter was initialized for the old size, and invoke compares only addresses when it
    // decides whether to reuse it. Without this reset, a new size with the same buffers would run
    // the old filter.
    denoiser->filter.reset();
    return OPTIX_SUCCESS;
}

// Denoises each layer into scratch, blends in the input, and writes the output, upsampled for the
// 2x models. Setup must have succeeded before. The work is finished when the call returns,
// although it takes a stream.
OptixResult denoiserInvoke(OptixDenoiser denoiser, CUstream, const OptixDenoiserParams *params, CUdeviceptr state,
                           size_t stateBytes, const OptixDenoiserGuideLayer *guide, const OptixDenoiserLayer *layers,
                           unsigned numLayers, unsigned offsetX, unsigned offsetY, CUdeviceptr scratch,
                           size_t scratchSize) {
    if (const OptixResult r = optix_layer::EnterCall("optixDenoiserInvoke")) return r;
    if (!denoiser || !params || !guide || !layers || numLayers == 0) return OPTIX_ERROR_INVALID_VALUE;
    OptixDenoiser_t &d = *denoiser;
    const unsigned w = d.width, h = d.height;
    if (w == 0 || h == 0) return OPTIX_ERROR_INVALID_OPERATION; // not set up
    if (!state || stateBytes < kStateBytes || !scratch || scratchSize < scratchBytes(w, h)) return OPTIX_ERROR_INVALID_VALUE;
    if (offsetX != 0 || offsetY != 0) return OPTIX_ERROR_NOT_SUPPORTED; // tiles are not supported
    // The model kind decides only the output size: with a 960 x 540 setup, the 2x kinds need 1920
    // x 1080 outputs while inputs and guides stay 960 x 540.
    const unsigned f = upscaling(d.model) ? 2u : 1u;
    const bool albedo = d.options.guideAlbedo != 0, normal = d.options.guideNormal != 0;
    if ((albedo && !packedImage(guide->albedo, w, h)) || (normal && !packedImage(guide->normal, w, h)))
        return OPTIX_ERROR_INVALID_VALUE;
    // All layers are checked before any is filtered, so a bad last layer does not leave earlier
    // outputs already overwritten.
    for (unsigned l = 0; l < numLayers; ++l)
        if (!packedImage(layers[l].input, w, h) || !packedImage(layers[l].output, f * w, f * h))
            return OPTIX_ERROR_INVALID_VALUE;
    const float blend = params->blendFactor;
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(blend >= 0.0f && blend <= 1.0f)) return OPTIX_ERROR_INVALID_VALUE;

    OptixDeviceContext_t &c = *d.context;
    const BufferView<float4> work{pixels(scratch), size_t{w} * h};
    for (unsigned l = 0; l < numLayers; ++l) {
        const OptixDenoiserLayer &layer = layers[l];
        // A guide that is switched off counts as address 0, so whatever the caller left in the
        // guide layer neither reaches the filter nor causes a new setup.
        const CUdeviceptr a = albedo ? guide->albedo.data : 0, n = normal ? guide->normal.data : 0;
        // The filter is bound to the addresses it was initialized with, so any change of them
        // needs a new one. Repeated calls with one layer and fixed buffers reuse it; two layers
        // with different inputs replace it at each switch, since only the last one is kept.
        if (!d.filter || d.filterInput != layer.input.data || d.filterAlbedo != a || d.filterNormal != n ||
            d.filterScratch != scratch) {
            DenoiserExt::DenoiserInput input{w, h};
            bool ok = input.push_noisy_image(view(layer.input), work, DenoiserExt::ImageFormat::float4);
            // The && stops at the first refused image, and ok carries that refusal to the check
            // below.
            if (a) ok = ok && input.push_feature_image("albedo", view(guide->albedo), DenoiserExt::ImageFormat::float3);
            if (n) ok = ok && input.push_feature_image("normal", view(guide->normal), DenoiserExt::ImageFormat::float3);
            auto filter = c.ext->create(d.stream);
            if (!ok || !filter->init(input)) {
                log(&c, 2, "the filter refused the images");
                // Also drops the filter of earlier images, so the next invoke starts with a fresh
                // setup.
                d.filter.reset();
                return OPTIX_ERROR_INTERNAL_ERROR;
            }
            d.filter = std::move(filter);
            d.filterInput = layer.input.data, d.filterAlbedo = a, d.filterNormal = n, d.filterScratch = scratch;
        }
        // Runs for every layer even when the filter is reused, because the pixels may have changed
        // and upscaling overwrites the result in scratch. A failure here leaves the outputs of
        // earlier layers written.
        if (!d.filter->execute(false)) return OPTIX_ERROR_INTERNAL_ERROR;
        if (f == 1u) {
            d.stream << c.blend(work, view(layer.input), view(layer.output), blend).dispatch(uint2{w, h});
        } else {
            // Blending comes first because the noisy input exists only at the small size. The
            // blended image replaces the denoised one in scratch, and the upsampler then reads it
            // from there.
            d.stream << c.blend(work, view(layer.input), work, blend).dispatch(uint2{w, h})
                     << c.upsample(work, view(layer.output), uint2{w, h}).dispatch(uint2{2u * w, 2u * h});
        }
        // The next layer reuses the same scratch, and the caller may read the output as soon as
        // invoke returns.
        d.stream.synchronize();
    }
    return OPTIX_SUCCESS;
}

// Sums of the logs of the image's rows; false for an unusable image.
bool logSums(OptixDenoiser denoiser, const OptixImage2D *image, double4 &sum, double &count) {
    // Passing the image's own size makes the size test always hold, which leaves the data, format
    // and stride checks. The size comes from the image, so no setup is needed beforehand.
    if (!denoiser || !image || !packedImage(*image, image->width, image->height) || image->height == 0) return false;
    OptixDeviceContext_t &c = *denoiser->context;
    Buffer<double4> rows = c.device.create_buffer<double4>(image->height);
    // The rows are read on the host below, so the dispatch has to be finished first.
    denoiser->stream << c.logRows(view(*image), rows.view(), image->width).dispatch(image->height)
                     << synchronize();
    sum = double4{};
    for (unsigned y = 0; y < image->height; ++y) sum += rows.read(y);
    count = double(image->width) * image->height;
    return true;
}

// Writes one float, the exposure-like mean of the image's luminance. The scratch arguments are
// ignored, as the row sums live in a buffer made for the call.
OptixResult computeIntensity(OptixDenoiser denoiser, CUstream, const OptixImage2D *image, CUdeviceptr output,
                             CUdeviceptr, size_t) {
    if (const OptixResult r = optix_layer::EnterCall("optixDenoiserComputeIntensity")) return r;
    double4 sum;
    double count = 0;
    if (!output || !logSums(denoiser, image, sum, count)) return OPTIX_ERROR_INVALID_VALUE;
    // The exponential of the mean logarithm is the geometric mean: luminances 1 and 4 give exp((0
    // + 1.386) / 2) = 2, not 2.5, so a few very bright pixels weigh less.
    const float intensity = static_cast<float>(std::exp(sum.x / count));
    std::memcpy(reinterpret_cast<void *>(static_cast<uintptr_t>(output)), &intensity, sizeof(float));
    return OPTIX_SUCCESS;
}

OptixResult computeAverageColor(OptixDenoiser denoiser, CUstream, const OptixImage2D *image, CUdeviceptr output,
                                CUdeviceptr, size_t) {
    if (const OptixResult r = optix_layer::EnterCall("optixDenoiserComputeAverageColor")) return r;
    double4 sum;
    double count = 0;
    if (!output || !logSums(denoiser, image, sum, count)) return OPTIX_ERROR_INVALID_VALUE;
    // The same geometric mean for each channel; x holds the luminance sum, so red, green and blue
    // are in y, z and w. The fourth float is always 0, and 16 bytes are written in all.
    const float color[4] = {static_cast<float>(std::exp(sum.y / count)), static_cast<float>(std::exp(sum.z / count)),
                            static_cast<float>(std::exp(sum.w / count)), 0.0f};
    std::memcpy(reinterpret_cast<void *>(static_cast<uintptr_t>(output)), color, sizeof(color));
    return OPTIX_SUCCESS;
}

// Hands out the entries after checking the ABI version, the options and the exact table size, in
// that order; a refused query leaves the table untouched. It does not go through EnterCall, so it
// is not counted as a table call and cannot be failed by name.
OptixResult queryFunctionTable(int abiId, unsigned numOptions, const int *, const void **, void *table,
                               size_t sizeOfTable) {
    if (abiId != OPTIX_ABI_VERSION) return OPTIX_ERROR_UNSUPPORTED_ABI_VERSION;
    if (numOptions != 0) return OPTIX_ERROR_INVALID_ENTRY_FUNCTION_OPTIONS;
    if (!table || sizeOfTable != sizeof(OptixFunctionTable)) return OPTIX_ERROR_FUNCTION_TABLE_SIZE_MISMATCH;
    // Value-initialized, so an entry that is not assigned below reaches the caller as null rather
    // than as a stray address.
    OptixFunctionTable t{};
    t.optixGetErrorName = getErrorName;
    t.optixGetErrorString = getErrorString;
    t.optixDeviceContextCreate = deviceContextCreate;
    t.optixDeviceContextDestroy = deviceContextDestroy;
    t.optixDenoiserCreate = denoiserCreate;
    t.optixDenoiserDestroy = denoiserDestroy;
    t.optixDenoiserComputeMemoryResources = computeMemoryResources;
    t.optixDenoiserSetup = denoiserSetup;
    t.optixDenoiserInvoke = denoiserInvoke;
    t.optixDenoiserComputeIntensity = computeIntensity;
    t.optixDenoiserComputeAverageColor = computeAverageColor;
    std::memcpy(table, &t, sizeof(t));
    return OPTIX_SUCCESS;
}

// The handle of the one library; its address is all that matters.
int theLibrary;

} // namespace

// Every attempt is counted, including those with a null or unknown name. Both accepted names give
// the same handle, which owns nothing and needs no closing.
void *optixLoaderOpen(const char *fileName) {
    optix_layer::CountLoadAttempt();
    if (!fileName || optix_layer::LoadFailure() == OPTIX_ERROR_LIBRARY_NOT_FOUND) return nullptr;
    const std::string name{fileName};
    return name == "nvoptix.dll" || name == "libnvoptix.so.1" ? &theLibrary : nullptr;
}

// The injected failure is read at each call, so it also applies to a handle opened before the
// failure was set.
void *optixLoaderSymbol(void *library, const char *symbol) {
    if (library != &theLibrary || !symbol || optix_layer::LoadFailure() == OPTIX_ERROR_ENTRY_SYMBOL_NOT_FOUND)
        return nullptr;
    // The std::string makes this a comparison of characters; two plain pointers would be compared
    // by address.
    if (std::string{symbol} != "optixQueryFunctionTable") return nullptr;
    return reinterpret_cast<void *>(&queryFunctionTable);
}
