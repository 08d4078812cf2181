#pragma once
// The OptiX AI denoiser over CUDA device memory: one OptiX denoiser for one
// image size, the noisy color with its albedo and normal guides (and any
// extra layers) described as OptiX images over the caller's memory, and one
// call per frame that denoises them. The post-process stack owns the
// process's only instance and hands it the device pointers of its interop
// buffers, so in its use no pixel is copied.
//
// Failures never end or unwind the host: a failing OptiX call is logged as
// "Optix call (<call>) failed with code <code> (line <line>)", a failing
// CUDA call as "CUDA Error <name> (<description>)", and the operation
// returns false, keeping what it had built; the owner then stops using the
// denoiser until it builds a new one. All OptiX and CUDA calls use the null
// stream, and exec returns when the device is idle. Not thread-safe.

#include <optix/Optix.h>

#include <cstdint>
#include <vector>

namespace orvane {

// Fills `table` from the display driver's OptiX library: loads "nvoptix.dll"
// and calls its entry "optixQueryFunctionTable" for the function-table ABI
// version 60 without options. OPTIX_ERROR_LIBRARY_NOT_FOUND (7804) when the
// library is missing, OPTIX_ERROR_ENTRY_SYMBOL_NOT_FOUND (7805) when it has
// no such entry, else the entry's own result. The table is untouched on
// failure.
OptixResult initOptiXFunctionTable(OptixFunctionTable *table);

class OptiXDenoiser {
public:
    // The caller's images: four floats per pixel, rows packed (pixel stride 16
    // bytes, row stride 16 x width).
    struct Data {
        uint32_t width = 0;
        uint32_t height = 0;
        float *color = nullptr;  // noisy color; null makes init allocate one
        float *albedo = nullptr; // guides; null when absent
        float *normal = nullptr;
        float *flow = nullptr;         // motion, read by update in temporal mode
        std::vector<float *> aovs;     // extra layers denoised with the color (entries may be null)
        std::vector<float *> outputs;  // entry 0 receives the denoised color and must exist
    };

    OptiXDenoiser() = default;
    // Releases what init built (as finish does).
    ~OptiXDenoiser();
    OptiXDenoiser(const OptiXDenoiser &) = delete;
    OptiXDenoiser &operator=(const OptiXDenoiser &) = delete;

    // Creates the denoiser and its memory. Tile sizes of 0 mean the image
    // size. With upscale2x the outputs are twice as wide and high as the
    // input. False (logged) when a call failed.
    bool init(OptixFunctionTable optixApi, OptixDeviceContext context, const Data &data, uint32_t tileWidth,
              uint32_t tileHeight, bool forceAovModel, bool temporalMode, bool applyFlowMode, bool upscale2x,
              uint32_t alphaMode);
    // Denoises the current contents of the input layers into the outputs;
    // blendFactor 0 gives the fully denoised result, 1 the input.
    bool exec(float blendFactor);
    // Copies new host images into the inputs and guides and, in temporal
    // mode, makes the frame just produced the previous one.
    bool update(const Data &data);
    // Copies every layer's output to the matching pointer of the outputs.
    bool getResults();
    // A new host copy of the current internal guide layer (the caller frees
    // it with delete[]); null and 0 outside temporal mode.
    void getInternalGuideLayerData(unsigned char **data, unsigned long long *size);
    // Destroys the OptiX denoiser and releases the memory init allocated.
    void finish();

    bool Created() const noexcept { return m_denoiser != nullptr; }
    OptixDenoiserModelKind ModelKind() const noexcept { return m_modelKind; }

private:
    bool applyFlow();
    // A new device image of w x h float4, zero-filled; 0 when it failed.
    CUdeviceptr allocateImage(uint32_t w, uint32_t h, OptixImage2D &image);

    OptixFunctionTable optixApi{};
    OptixDenoiser m_denoiser = nullptr;
    OptixDenoiserParams m_params{};
    bool m_temporalMode = false;
    bool m_applyFlowMode = false;
    CUdeviceptr m_intensity = 0;
    CUdeviceptr m_avgColor = 0;
    CUdeviceptr m_scratch = 0;
    uint32_t m_scratch_size = 0;
    CUdeviceptr m_state = 0;
    uint32_t m_state_size = 0;
    uint32_t m_tileWidth = 0;
    uint32_t m_tileHeight = 0;
    uint32_t m_overlap = 0;
    OptixDenoiserGuideLayer m_guideLayer{};
    std::vector<OptixDenoiserLayer> m_layers;
    std::vector<float *> m_outputs;
    // Images init allocated because the caller gave none; released by finish.
    std::vector<CUdeviceptr> m_ownedImages;
    OptixDenoiserModelKind m_modelKind = OPTIX_DENOISER_MODEL_KIND_HDR;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_scale = 1;
};

} // namespace orvane
