#pragma once
// An OptiX-shaped layer of our own: the types and the function table through
// which the core's denoiser reaches the OptiX AI denoiser, reduced to what the
// core calls. There is no GPU here: device pointers are host addresses (see
// the CUDA layer), and the denoiser behind the table is the kernel layer's
// edge-aware filter (DenoiserExt), run on the CPU:
//
//   output = lerp(denoised(input), input, blendFactor), alpha copied from the
//   input; the 2x upscaling models denoise at the input size and then
//   upsample bilinearly to twice the width and height.
//
// The table is reached as the driver's library would be reached: open the
// library (optixLoaderOpen, OptixLoader.h), look up its one entry
// "optixQueryFunctionTable" and ask it to fill a table of this layer's size.

#include <cstddef>
#include <cstdint>

#define ORVANE_OPTIX_API __attribute__((visibility("default")))

using CUdeviceptr = unsigned long long;
using CUcontext = struct CUctx_st *;
using CUstream = struct CUstream_st *;

enum OptixResult : int {
    OPTIX_SUCCESS = 0,
    OPTIX_ERROR_INVALID_VALUE = 7001,
    OPTIX_ERROR_HOST_OUT_OF_MEMORY = 7002,
    OPTIX_ERROR_INVALID_OPERATION = 7003,
    OPTIX_ERROR_NOT_SUPPORTED = 7800,
    OPTIX_ERROR_UNSUPPORTED_ABI_VERSION = 7801,
    OPTIX_ERROR_FUNCTION_TABLE_SIZE_MISMATCH = 7802,
    OPTIX_ERROR_INVALID_ENTRY_FUNCTION_OPTIONS = 7803,
    OPTIX_ERROR_LIBRARY_NOT_FOUND = 7804,
    OPTIX_ERROR_ENTRY_SYMBOL_NOT_FOUND = 7805,
    OPTIX_ERROR_CUDA_ERROR = 7900,
    OPTIX_ERROR_INTERNAL_ERROR = 7990,
};

// The function-table version this layer serves.
inline constexpr int OPTIX_ABI_VERSION = 60;

enum OptixPixelFormat : unsigned {
    OPTIX_PIXEL_FORMAT_FLOAT4 = 0x2204,
    OPTIX_PIXEL_FORMAT_INTERNAL_GUIDE_LAYER = 0x2209,
};

enum OptixDenoiserModelKind : unsigned {
    OPTIX_DENOISER_MODEL_KIND_HDR = 8995,
    OPTIX_DENOISER_MODEL_KIND_AOV = 8996,
    OPTIX_DENOISER_MODEL_KIND_TEMPORAL = 8997,
    OPTIX_DENOISER_MODEL_KIND_TEMPORAL_AOV = 8998,
    OPTIX_DENOISER_MODEL_KIND_UPSCALE2X = 8999,
    OPTIX_DENOISER_MODEL_KIND_TEMPORAL_UPSCALE2X = 9000,
};

enum OptixDenoiserAlphaMode : unsigned {
    OPTIX_DENOISER_ALPHA_MODE_COPY = 0,
    OPTIX_DENOISER_ALPHA_MODE_DENOISE = 1,
};

enum OptixDeviceContextValidationMode : unsigned {
    OPTIX_DEVICE_CONTEXT_VALIDATION_MODE_OFF = 0,
    OPTIX_DEVICE_CONTEXT_VALIDATION_MODE_ALL = 0xFFFFFFFF,
};

struct OptixDeviceContext_t;
struct OptixDenoiser_t;
using OptixDeviceContext = OptixDeviceContext_t *;
using OptixDenoiser = OptixDenoiser_t *;

using OptixLogCallback = void (*)(unsigned level, const char *tag, const char *message, void *data);

struct OptixDeviceContextOptions {
    OptixLogCallback logCallbackFunction = nullptr;
    void *logCallbackData = nullptr;
    int logCallbackLevel = 0;
    OptixDeviceContextValidationMode validationMode = OPTIX_DEVICE_CONTEXT_VALIDATION_MODE_OFF;
};

// An image over device memory. This layer reads and writes only packed
// OPTIX_PIXEL_FORMAT_FLOAT4 images (pixel stride 16, row stride 16 x width);
// a null data pointer is an absent image.
struct OptixImage2D {
    CUdeviceptr data = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned rowStrideInBytes = 0;
    unsigned pixelStrideInBytes = 0;
    OptixPixelFormat format = OPTIX_PIXEL_FORMAT_FLOAT4;
};

struct OptixDenoiserOptions {
    unsigned guideAlbedo = 0;
    unsigned guideNormal = 0;
};

struct OptixDenoiserSizes {
    size_t stateSizeInBytes = 0;
    size_t withOverlapScratchSizeInBytes = 0;
    size_t withoutOverlapScratchSizeInBytes = 0;
    unsigned overlapWindowSizeInPixels = 0;
    size_t computeAverageColorSizeInBytes = 0;
    size_t computeIntensitySizeInBytes = 0;
    size_t internalGuideLayerPixelSizeInBytes = 0;
};

struct OptixDenoiserParams {
    OptixDenoiserAlphaMode denoiseAlpha = OPTIX_DENOISER_ALPHA_MODE_COPY;
    CUdeviceptr hdrIntensity = 0;
    float blendFactor = 0.0f;
    CUdeviceptr hdrAverageColor = 0;
    unsigned temporalModeUsePreviousLayers = 0;
};

struct OptixDenoiserGuideLayer {
    OptixImage2D albedo;
    OptixImage2D normal;
    OptixImage2D flow;
    OptixImage2D previousOutputInternalGuideLayer;
    OptixImage2D outputInternalGuideLayer;
};

struct OptixDenoiserLayer {
    OptixImage2D input;
    OptixImage2D previousOutput;
    OptixImage2D output;
};

// The entry points, in this layer's order. A table filled by
// optixQueryFunctionTable stays valid for the process's life.
struct OptixFunctionTable {
    const char *(*optixGetErrorName)(OptixResult result);
    const char *(*optixGetErrorString)(OptixResult result);
    OptixResult (*optixDeviceContextCreate)(CUcontext fromContext, const OptixDeviceContextOptions *options,
                                            OptixDeviceContext *context);
    OptixResult (*optixDeviceContextDestroy)(OptixDeviceContext context);
    OptixResult (*optixDenoiserCreate)(OptixDeviceContext context, OptixDenoiserModelKind modelKind,
                                       const OptixDenoiserOptions *options, OptixDenoiser *denoiser);
    OptixResult (*optixDenoiserDestroy)(OptixDenoiser denoiser);
    // Sizes for tiles of outputWidth x outputHeight input pixels.
    OptixResult (*optixDenoiserComputeMemoryResources)(OptixDenoiser denoiser, unsigned outputWidth,
                                                       unsigned outputHeight, OptixDenoiserSizes *sizes);
    OptixResult (*optixDenoiserSetup)(OptixDenoiser denoiser, CUstream stream, unsigned inputWidth,
                                      unsigned inputHeight, CUdeviceptr state, size_t stateSizeInBytes,
                                      CUdeviceptr scratch, size_t scratchSizeInBytes);
    OptixResult (*optixDenoiserInvoke)(OptixDenoiser denoiser, CUstream stream, const OptixDenoiserParams *params,
                                       CUdeviceptr state, size_t stateSizeInBytes,
                                       const OptixDenoiserGuideLayer *guideLayer, const OptixDenoiserLayer *layers,
                                       unsigned numLayers, unsigned inputOffsetX, unsigned inputOffsetY,
                                       CUdeviceptr scratch, size_t scratchSizeInBytes);
    // One float: the log-average luminance of the image (HDR models).
    OptixResult (*optixDenoiserComputeIntensity)(OptixDenoiser denoiser, CUstream stream,
                                                 const OptixImage2D *inputImage, CUdeviceptr outputIntensity,
                                                 CUdeviceptr scratch, size_t scratchSizeInBytes);
    // Four floats: the log-average of each color channel, then 0 (AOV and
    // upscaling models).
    OptixResult (*optixDenoiserComputeAverageColor)(OptixDenoiser denoiser, CUstream stream,
                                                    const OptixImage2D *inputImage, CUdeviceptr outputAverageColor,
                                                    CUdeviceptr scratch, size_t scratchSizeInBytes);
};

// The library's entry. Fills `functionTable` (sizeOfTable bytes, which must
// be sizeof(OptixFunctionTable)) for ABI version abiId; options are not
// supported (numOptions must be 0).
using OptixQueryFunctionTable_t = OptixResult (*)(int abiId, unsigned numOptions, const int *optionKeys,
                                                  const void **optionValues, void *functionTable,
                                                  size_t sizeOfTable);
