/*
 * Drives one OptiX denoiser from creation to release. init creates it, asks it how much memory it
 * needs, and describes inputs, outputs and guides as OptiX images; exec runs it over them, and
 * getResults copies out results that do not already lie in the caller's memory. Between frames,
 * update replaces input pixels and in temporal mode swaps current and previous images. These calls
 * share the layers, guides and parameters that init built, so init must succeed first. Images over
 * the caller's memory are borrowed, while those from allocateImage are owned and freed by finish.
 */
#include "RenderCore/Internal/PostProcess/OptixDenoiser.h"

#include "Internal/Logger.h"

#include <cuda/CudaRuntime.h>
#include <optix/OptixLoader.h>

#include <algorithm>
#include <cstring>

namespace orvane {

namespace {

// The texts of the failure messages name the call as written here.
#define ORVANE_OPTIX_CHECK(call)                                                                 \
    do {                                                                                         \
        const OptixResult optixResult = call;                                                    \
        if (optixResult != OPTIX_SUCCESS) {                                                      \
            logger::error("Optix call ({}) failed with code {} (line {})", #call,                \
                          static_cast<int>(optixResult), __LINE__);                              \
            return false;                                                                        \
        }                                                                                        \
    } while (false)

// Like the macro above, this returns false from the enclosing function, so it fits only functions
// returning bool; allocateImage returns an address and handles its errors by hand. The do-while
// makes it one statement, usable as the body of an if without braces.
#define ORVANE_CUDA_CHECK(call)                                                                  \
    do {                                                                                         \
        const cudaError_t cudaResult = call;                                                     \
        if (cudaResult != cudaSuccess) {                                                         \
            logger::error("CUDA Error {} ({})", cudaGetErrorName(cudaResult),                    \
                          cudaGetErrorString(cudaResult));                                       \
            cudaGetLastError(); /* reported: not pending for a later check */                    \
            return false;                                                                        \
        }                                                                                        \
    } while (false)

constexpr uint32_t kPixelBytes = 4 * sizeof(float);

// Device and Host only change the type of an address, between the integer form in OptiX structures
// and the pointer form that the CUDA calls take.
CUdeviceptr Device(const void *p) { return static_cast<CUdeviceptr>(reinterpret_cast<uintptr_t>(p)); }
void *Host(CUdeviceptr p) { return reinterpret_cast<void *>(static_cast<uintptr_t>(p)); }

// Describes packed memory without allocating or owning it. A row of 640 default pixels has a
// stride of 640 * 16 = 10240 bytes; the internal guide layers pass their own format and pixel
// size.
OptixImage2D Image(CUdeviceptr data, uint32_t w, uint32_t h, OptixPixelFormat format = OPTIX_PIXEL_FORMAT_FLOAT4,
                   uint32_t pixelBytes = kPixelBytes) {
    OptixImage2D image;
    image.data = data;
    image.width = w;
    image.height = h;
    image.pixelStrideInBytes = pixelBytes;
    image.rowStrideInBytes = pixelBytes * w;
    image.format = format;
    return image;
}

// Widening before the multiplication keeps large images right: 16384 x 16384 float4 pixels take
// 262144 * 16384 = 2^32 bytes, which would wrap to 0 in 32 bits.
size_t ImageBytes(const OptixImage2D &image) { return size_t{image.rowStrideInBytes} * image.height; }

// Releases a device pointer and clears it; errors are not reported, the
// memory is gone either way.
void Release(CUdeviceptr &p) {
    // Clearing the pointer afterwards makes a second release do nothing, so finish may run again,
    // as it does when the destructor follows an explicit call.
    if (p) cudaFree(Host(p));
    p = 0;
}

} // namespace

OptixResult initOptiXFunctionTable(OptixFunctionTable *table) {
    void *library = optixLoaderOpen("nvoptix.dll");
    if (!library) return OPTIX_ERROR_LIBRARY_NOT_FOUND;
    auto *query = reinterpret_cast<OptixQueryFunctionTable_t>(optixLoaderSymbol(library, "optixQueryFunctionTable"));
    if (!query) return OPTIX_ERROR_ENTRY_SYMBOL_NOT_FOUND;
    // The query fills a local table that is copied out only on success, so a failing query cannot
    // leave the caller's table half written.
    OptixFunctionTable filled{};
    const OptixResult result = query(OPTIX_ABI_VERSION, 0, nullptr, nullptr, &filled, sizeof(filled));
    if (result == OPTIX_SUCCESS) *table = filled;
    return result;
}

OptiXDenoiser::~OptiXDenoiser() { finish(); }

// Allocates, clears, then records the memory in m_ownedImages so that finish frees it. The
// descriptor is written only on success, and callers test the returned address for 0.
CUdeviceptr OptiXDenoiser::allocateImage(uint32_t w, uint32_t h, OptixImage2D &image) {
    void *p = nullptr;
    const size_t bytes = size_t{w} * h * kPixelBytes;
    cudaError_t e = cudaMalloc(&p, bytes);
    if (e == cudaSuccess) {
        e = cudaMemset(p, 0, bytes);
        // The memory is not in m_ownedImages yet, so after a failed fill this is the only place
        // that can free it.
        if (e != cudaSuccess) cudaFree(p);
    }
    if (e != cudaSuccess) {
        logger::error("CUDA Error {} ({})", cudaGetErrorName(e), cudaGetErrorString(e));
        // Reading the last error also clears it; otherwise the check at the end of exec could
        // report this failure as its own.
        cudaGetLastError();
        return 0;
    }
    m_ownedImages.push_back(Device(p));
    image = Image(Device(p), w, h);
    return image.data;
}

// The order matters: the denoiser must exist before its memory sizes can be asked for, the sizes
// are needed for the allocations, and setup comes last because it takes the state and scratch
// memory. Each allocation is stored in a member at once, so after a false return finish or the
// destructor can still release it.
bool OptiXDenoiser::init(OptixFunctionTable api, OptixDeviceContext context, const Data &data, uint32_t tileWidth,
                         uint32_t tileHeight, bool forceAovModel, bool temporalMode, bool applyFlowMode,
                         bool upscale2x, uint32_t alphaMode) {
    // Layers are appended further down, so those of an earlier setup must be gone first, together
    // with its memory.
    if (m_denoiser) finish();
    optixApi = api;
    m_outputs = data.outputs;
    m_temporalMode = temporalMode;
    m_applyFlowMode = applyFlowMode;
    m_tileWidth = tileWidth > 0 ? tileWidth : data.width;
    m_tileHeight = tileHeight > 0 ? tileHeight : data.height;
    m_width = data.width;
    m_height = data.height;
    m_scale = upscale2x ? 2u : 1u;
    // Entry 0 is read below without another check. The entry itself may be null, in which case an
    // output image is allocated.
    if (data.outputs.empty()) {
        logger::error("the OptiX denoiser needs an output image");
        return false;
    }
    if (applyFlowMode) {
        // Moving the previous output along the flow is not available with
        // this denoiser; refusing beats pretending to denoise.
        logger::error("the OptiX denoiser cannot apply motion flow here");
        return false;
    }

    OptixDenoiserOptions options{};
    options.guideAlbedo = data.albedo ? 1u : 0u;
    options.guideNormal = data.normal ? 1u : 0u;

    // Upscaling is decided first, then the AOV models, then plain HDR, each with a temporal
    // variant. With forceAovModel set, no extra layers, and neither upscaling nor temporal mode,
    // the AOV model is chosen.
    OptixDenoiserModelKind modelKind;
    if (upscale2x) modelKind = temporalMode ? OPTIX_DENOISER_MODEL_KIND_TEMPORAL_UPSCALE2X : OPTIX_DENOISER_MODEL_KIND_UPSCALE2X;
    else if (forceAovModel || !data.aovs.empty())
        modelKind = temporalMode ? OPTIX_DENOISER_MODEL_KIND_TEMPORAL_AOV : OPTIX_DENOISER_MODEL_KIND_AOV;
    else modelKind = temporalMode ? OPTIX_DENOISER_MODEL_KIND_TEMPORAL : OPTIX_DENOISER_MODEL_KIND_HDR;
    m_modelKind = modelKind;

    ORVANE_OPTIX_CHECK(optixApi.optixDenoiserCreate(context, modelKind, &options, &m_denoiser));

    OptixDenoiserSizes denoiser_sizes{};
    ORVANE_OPTIX_CHECK(optixApi.optixDenoiserComputeMemoryResources( m_denoiser, m_tileWidth, m_tileHeight, &denoiser_sizes ));
    // An untiled run has no neighbours to overlap. With tiles, the setup below grows each side by
    // the overlap: a tile of 256 with an overlap of 64 is set up as 256 + 2 * 64 = 384.
    if (tileWidth == 0) {
        m_scratch_size = static_cast<uint32_t>(denoiser_sizes.withoutOverlapScratchSizeInBytes);
        m_overlap = 0;
    } else {
        m_scratch_size = static_cast<uint32_t>(denoiser_sizes.withOverlapScratchSizeInBytes);
        m_overlap = denoiser_sizes.overlapWindowSizeInPixels;
    }

    void *p = nullptr;
    // Just one of m_intensity and m_avgColor is allocated. The other stays 0, and exec tests them
    // to decide which value to compute.
    if (data.aovs.empty() && !forceAovModel && !upscale2x) {
        ORVANE_CUDA_CHECK(cudaMalloc(&p, sizeof(float)));
        m_intensity = Device(p);
    } else {
        ORVANE_CUDA_CHECK(cudaMalloc(&p, 4 * sizeof(float)));
        m_avgColor = Device(p);
    }
    ORVANE_CUDA_CHECK(cudaMalloc(&p, m_scratch_size));
    m_scratch = Device(p);
    ORVANE_CUDA_CHECK(cudaMalloc(&p, denoiser_sizes.stateSizeInBytes));
    m_state = Device(p);
    m_state_size = static_cast<uint32_t>(denoiser_sizes.stateSizeInBytes);

    // Inputs and guides have the size w x h, outputs ow x oh: an input width of 960 gives an
    // output width of 1920 when upscaling.
    const uint32_t w = data.width, h = data.height, ow = m_scale * w, oh = m_scale * h;
    OptixDenoiserLayer layer{};
    if (data.color) layer.input = Image(Device(data.color), w, h);
    else if (!allocateImage(w, h, layer.input)) return false;
    if (data.outputs[0]) layer.output = Image(Device(data.outputs[0]), ow, oh);
    else if (!allocateImage(ow, oh, layer.output)) return false;

    if (temporalMode) {
        OptixImage2D previous{};
        if (!allocateImage(ow, oh, previous)) return false;
        // Without upscaling the first frame's "previous output" is its input.
        if (!upscale2x)
            ORVANE_CUDA_CHECK(cudaMemcpy(Host(previous.data), Host(layer.input.data), ImageBytes(layer.input),
                                         cudaMemcpyDeviceToDevice));
        layer.previousOutput = previous;
        if (!allocateImage(w, h, m_guideLayer.flow)) return false;
        const size_t guideBytes = size_t{ow} * oh * denoiser_sizes.internalGuideLayerPixelSizeInBytes;
        const uint32_t guidePixel = static_cast<uint32_t>(denoiser_sizes.internalGuideLayerPixelSizeInBytes);
        // Two layers are needed because one run reads the previous frame's layer while it writes
        // the current one; update swaps them.
        for (OptixImage2D *guide : {&m_guideLayer.previousOutputInternalGuideLayer, &m_guideLayer.outputInternalGuideLayer}) {
            ORVANE_CUDA_CHECK(cudaMalloc(&p, guideBytes));
            m_ownedImages.push_back(Device(p));
            *guide = Image(Device(p), ow, oh, OPTIX_PIXEL_FORMAT_INTERNAL_GUIDE_LAYER, guidePixel);
        }
        ORVANE_CUDA_CHECK(cudaMemset(Host(m_guideLayer.previousOutputInternalGuideLayer.data), 0, guideBytes));
    }
    // The color must be layer 0: exec measures its input for intensity or average color, and
    // update maps extra layer i to m_layers[i + 1].
    m_layers.push_back(layer);

    if (data.albedo) m_guideLayer.albedo = Image(Device(data.albedo), w, h);
    if (data.normal) m_guideLayer.normal = Image(Device(data.normal), w, h);

    for (float *aov : data.aovs) {
        OptixDenoiserLayer extra{};
        if (aov) extra.input = Image(Device(aov), w, h);
        else if (!allocateImage(w, h, extra.input)) return false;
        if (!allocateImage(ow, oh, extra.output)) return false;
        if (temporalMode) {
            if (!allocateImage(ow, oh, extra.previousOutput)) return false;
            if (!upscale2x)
                ORVANE_CUDA_CHECK(cudaMemcpy(Host(extra.previousOutput.data), Host(extra.input.data),
                                             ImageBytes(extra.input), cudaMemcpyDeviceToDevice));
        }
        m_layers.push_back(extra);
    }

    ORVANE_OPTIX_CHECK(optixApi.optixDenoiserSetup( m_denoiser, nullptr, m_tileWidth + 2 * m_overlap, m_tileHeight + 2 * m_overlap, m_state, m_state_size, m_scratch, m_scratch_size ));

    m_params.denoiseAlpha = static_cast<OptixDenoiserAlphaMode>(alphaMode);
    m_params.hdrIntensity = m_intensity;
    m_params.hdrAverageColor = m_avgColor;
    m_params.blendFactor = 0.0f;
    // The first frame has no predecessor; update sets this to 1 once there is one.
    m_params.temporalModeUsePreviousLayers = 0;
    return true;
}

bool OptiXDenoiser::exec(float blendFactor) {
    if (!m_denoiser || m_layers.empty()) {
        logger::error("the OptiX denoiser ran before it was set up");
        return false;
    }
    cudaFree(nullptr); // starts the runtime on this thread; the result does not matter
    m_params.blendFactor = blendFactor;
    // Measured again at each run, since the pixels behind the input descriptor may have changed.
    if (m_intensity)
        ORVANE_OPTIX_CHECK(optixApi.optixDenoiserComputeIntensity( m_denoiser, nullptr, &m_layers[0].input, m_intensity, m_scratch, m_scratch_size ));
    if (m_avgColor)
        ORVANE_OPTIX_CHECK(optixApi.optixDenoiserComputeAverageColor( m_denoiser, nullptr, &m_layers[0].input, m_avgColor, m_scratch, m_scratch_size ));
    if (m_applyFlowMode) {
        if (!applyFlow()) return false;
    } else {
        ORVANE_OPTIX_CHECK(optixApi.optixDenoiserInvoke( m_denoiser, nullptr, &m_params, m_state, m_state_size, &m_guideLayer, m_layers.data(), static_cast<unsigned int>(m_layers.size()), 0, 0, m_scratch, m_scratch_size ));
    }
    // Waiting first lets errors of work still running on the device show up in the check below,
    // and makes the outputs complete when true is returned.
    cudaDeviceSynchronize();
    const cudaError_t pending = cudaGetLastError();
    if (pending != cudaSuccess) {
        logger::error("error ({}: line {}): {}", __FILE__, __LINE__, cudaGetErrorString(pending));
        return false;
    }
    return true;
}

bool OptiXDenoiser::applyFlow() {
    logger::error("the OptiX denoiser cannot apply motion flow here");
    return false;
}

// Null images are skipped and keep their earlier pixels. Sizes come from init, so new images must
// have the same dimensions.
bool OptiXDenoiser::update(const Data &data) {
    if (m_layers.empty()) return false;
    m_outputs = data.outputs;
    const size_t bytes = size_t{m_width} * m_height * kPixelBytes;
    if (data.color)
        ORVANE_CUDA_CHECK(cudaMemcpy(Host(m_layers[0].input.data), data.color, bytes, cudaMemcpyHostToDevice));
    if (m_temporalMode && data.flow && m_guideLayer.flow.data)
        ORVANE_CUDA_CHECK(cudaMemcpy(Host(m_guideLayer.flow.data), data.flow, bytes, cudaMemcpyHostToDevice));
    if (data.albedo && m_guideLayer.albedo.data)
        ORVANE_CUDA_CHECK(cudaMemcpy(Host(m_guideLayer.albedo.data), data.albedo, bytes, cudaMemcpyHostToDevice));
    if (data.normal && m_guideLayer.normal.data)
        ORVANE_CUDA_CHECK(cudaMemcpy(Host(m_guideLayer.normal.data), data.normal, bytes, cudaMemcpyHostToDevice));
    // Surplus entries are ignored: with three layers, entries 0 and 1 go to layers 1 and 2, and
    // entry 2 stops at 3 < 3.
    for (size_t i = 0; i < data.aovs.size() && i + 1 < m_layers.size(); ++i)
        if (data.aovs[i])
            ORVANE_CUDA_CHECK(cudaMemcpy(Host(m_layers[i + 1].input.data), data.aovs[i], bytes, cudaMemcpyHostToDevice));
    if (m_temporalMode) {
        // Only descriptors are exchanged, no pixels. The last output becomes the previous one, and
        // the next run overwrites the older image.
        std::swap(m_guideLayer.outputInternalGuideLayer, m_guideLayer.previousOutputInternalGuideLayer);
        for (OptixDenoiserLayer &layer : m_layers) std::swap(layer.output, layer.previousOutput);
    }
    m_params.temporalModeUsePreviousLayers = 1;
    return true;
}

bool OptiXDenoiser::getResults() {
    if (m_outputs.size() < m_layers.size()) {
        logger::error("the OptiX denoiser has {} layers but {} output pointers", m_layers.size(), m_outputs.size());
        return false;
    }
    for (size_t i = 0; i < m_layers.size(); ++i) {
        const OptixImage2D &out = m_layers[i].output;
        // Nothing to copy when the output already is the caller's memory. After a swap in update
        // it may be an owned image instead, so the addresses are compared each time.
        if (!m_outputs[i] || Device(m_outputs[i]) == out.data) continue;
        ORVANE_CUDA_CHECK(cudaMemcpy(m_outputs[i], Host(out.data), ImageBytes(out), cudaMemcpyDeviceToDevice));
    }
    return true;
}

void OptiXDenoiser::getInternalGuideLayerData(unsigned char **data, unsigned long long *size) {
    if (!data || !size) return;
    *data = nullptr;
    *size = 0;
    const OptixImage2D &guide = m_guideLayer.outputInternalGuideLayer;
    if (!guide.data) return;
    const size_t bytes = size_t{guide.pixelStrideInBytes} * guide.height * guide.width;
    auto *copy = new unsigned char[bytes];
    // On failure the caller keeps the null and 0 set above, and the copy is freed here.
    if (cudaMemcpy(copy, Host(guide.data), bytes, cudaMemcpyDeviceToHost) != cudaSuccess) {
        delete[] copy;
        return;
    }
    *data = copy;
    *size = bytes;
}

// The denoiser is destroyed before the state and scratch memory it was set up with. The
// descriptors are cleared too, since they would point to freed images, and the empty layer list
// makes exec and update refuse to run.
void OptiXDenoiser::finish() {
    if (m_denoiser && optixApi.optixDenoiserDestroy) optixApi.optixDenoiserDestroy(m_denoiser);
    m_denoiser = nullptr;
    Release(m_intensity);
    Release(m_avgColor);
    Release(m_scratch);
    Release(m_state);
    for (CUdeviceptr &p : m_ownedImages) Release(p);
    m_ownedImages.clear();
    m_guideLayer = OptixDenoiserGuideLayer{};
    m_layers.clear();
    m_outputs.clear();
    m_scratch_size = 0;
    m_state_size = 0;
}

} // namespace orvane
