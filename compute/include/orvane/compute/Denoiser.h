#pragma once
// The denoiser extension ("DenoiserExt"): an edge-aware image filter that
// takes a noisy beauty with its albedo and normal guides and writes the
// denoised beauty, on the device's own memory and the caller's stream.
//
// The filter is an a-trous wavelet filter (a 5 x 5 B3-spline kernel whose taps
// spread by 1, 2, 4, ... pixels per iteration) with edge-stopping weights from
// the normals, the albedo and the color's luminance relative to a per-pixel
// estimate of its noise, as in spatiotemporal variance-guided filtering
// (Schied et al. 2017) without the temporal part. It is linear in the beauty's
// scale and indifferent to the guides' scale, because the renderer may hand it
// sums over samples rather than averages.
//
// Use: fill a DenoiserInput, create a denoiser bound to a stream, init it with
// the input and execute it:
//
//     DenoiserExt::DenoiserInput input{width, height};
//     input.push_noisy_image(beauty, beauty, DenoiserExt::ImageFormat::float3);
//     input.push_feature_image("albedo", albedo, DenoiserExt::ImageFormat::float3);
//     input.push_feature_image("normal", normal, DenoiserExt::ImageFormat::float3);
//     auto denoiser = device.extension<DenoiserExt>()->create(stream);
//     denoiser->init(input);
//     denoiser->execute(true);
//     stream.synchronize();

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::compute {

class DenoiserExt final : public DeviceExtension {
public:
    static constexpr const char *name = "DenoiserExt";

    // Pixel layouts. Views hold one float4 per pixel (16-byte pixel stride);
    // float3 reads and writes the first three floats only, so the fourth
    // (alpha) of the output is left as it is; float4 also writes it, as a
    // copy of the input's, since alpha is not denoised.
    enum class ImageFormat : uint32_t {
        float3 = 2,
        float4 = 3,
    };
    // hdr: linear, unbounded. ldr_linear: linear in [0, 1], output clamped.
    // ldr_srgb: sRGB-encoded in [0, 1]; decoded to linear for filtering and
    // encoded again on output. Normals ignore the color space.
    enum class ImageColorSpace : uint32_t {
        hdr = 0,
        ldr_linear = 1,
        ldr_srgb = 2,
    };
    // Smoothing of noisy guides before they steer the filter; only done when
    // the noisy-features flag is set. fast: one B3-spline pass, accurate: two.
    enum class PrefilterMode : uint32_t {
        none = 0,
        fast = 1,
        accurate = 2,
    };
    // fast: 4 filter iterations and a 3 x 3 noise estimate; balanced: 5 and
    // 5 x 5; high: 5 and 7 x 7.
    enum class FilterQuality : uint32_t {
        fast = 0,
        balanced = 1,
        high = 2,
    };

    // One image the denoiser reads (and, for noisy images, writes).
    struct Image {
        BufferView<float4> input;
        BufferView<float4> output; // noisy images only
        ImageFormat format = ImageFormat::float3;
        ImageColorSpace color_space = ImageColorSpace::hdr;
        float input_scale = 1.0f;
    };

    // What one run denoises: width x height pixels, one or more noisy images
    // (each denoised with the same guides) and the guide features.
    class DenoiserInput {
    public:
        DenoiserInput(uint width, uint height) noexcept : _width{width}, _height{height} {}

        // Adds a noisy image. input_scale multiplies the pixels as they are
        // read and divides the result as it is written, so the output is in the
        // input's units. Views must hold exactly width x height pixels; input
        // and output may be the same view. Returns false (and logs why) on bad
        // arguments, leaving the input as it was.
        bool push_noisy_image(BufferView<float4> input, BufferView<float4> output, ImageFormat format,
                              ImageColorSpace color_space = ImageColorSpace::hdr, float input_scale = 1.0f);
        // Adds the guide "albedo" or "normal". "flow" (motion) is accepted and
        // not used: the filter is purely spatial. Each feature may be given once.
        // The guides are compared up to scale, so input_scale (checked like a
        // noisy image's) does not change the result.
        bool push_feature_image(std::string_view feature, BufferView<float4> view, ImageFormat format,
                                ImageColorSpace color_space = ImageColorSpace::hdr, float input_scale = 1.0f);

        uint width() const noexcept { return _width; }
        uint height() const noexcept { return _height; }
        const std::vector<Image> &noisy_images() const noexcept { return _noisy; }
        // The feature of that name, or null.
        const Image *feature(std::string_view feature) const noexcept;

        PrefilterMode prefilter_mode = PrefilterMode::none;
        FilterQuality filter_quality = FilterQuality::high;
        bool noisy_features = false; // the guides carry noise of their own

    private:
        bool check_image(std::string_view what, BufferView<float4> view, ImageFormat format,
                         ImageColorSpace color_space, float input_scale) const;
        uint _width;
        uint _height;
        std::vector<Image> _noisy;
        std::vector<std::pair<std::string, Image>> _features;
    };

    struct Kernels; // the filter's compiled kernels, shared by all denoisers of a device

    // One denoising set-up bound to a stream: init sizes it for an input,
    // execute submits the filter's kernels to the stream. Not thread-safe.
    class Denoiser {
    public:
        Denoiser(std::shared_ptr<const Kernels> kernels, Stream stream);
        ~Denoiser();
        Denoiser(const Denoiser &) = delete;
        Denoiser &operator=(const Denoiser &) = delete;

        // Takes a copy of the input's description (not of its pixels) and
        // allocates the scratch images. Returns false (and logs why) when the
        // input is unusable; the denoiser then keeps its previous set-up.
        bool init(const DenoiserInput &input);
        // Denoises the noisy images' current contents into their outputs. With
        // async false it also waits for the stream. False (logged) before init.
        bool execute(bool async);
        // Frees the scratch images; init is needed again before execute.
        void release() noexcept;
        bool initialized() const noexcept;

    private:
        struct State;
        std::shared_ptr<const Kernels> _kernels;
        Stream _stream;
        std::unique_ptr<State> _state;
    };

    explicit DenoiserExt(const Device &device);
    ~DenoiserExt() override;

    // A new denoiser working on the stream.
    std::shared_ptr<Denoiser> create(Stream &stream) const;

private:
    std::shared_ptr<const Kernels> _kernels;
};

} // namespace orvane::compute
