#include <orvane/compute/Denoiser.h>
#include <orvane/compute/Extension.h>
#include <orvane/compute/Log.h>

#include <cmath>
#include <string>
#include <utility>

namespace orvane::compute {

namespace {

using ImageFormat = DenoiserExt::ImageFormat;
using ImageColorSpace = DenoiserExt::ImageColorSpace;
using PrefilterMode = DenoiserExt::PrefilterMode;
using FilterQuality = DenoiserExt::FilterQuality;

void report(const std::string &message) { log(LogLevel::error, "DenoiserExt: " + message); }

bool known(ImageFormat f) { return f == ImageFormat::float3 || f == ImageFormat::float4; }
bool known(ImageColorSpace c) {
    return c == ImageColorSpace::hdr || c == ImageColorSpace::ldr_linear || c == ImageColorSpace::ldr_srgb;
}
bool known(PrefilterMode m) {
    return m == PrefilterMode::none || m == PrefilterMode::fast || m == PrefilterMode::accurate;
}
bool known(FilterQuality q) {
    return q == FilterQuality::fast || q == FilterQuality::balanced || q == FilterQuality::high;
}

// ---- kernel-side records and functions --------------------------------------------
//
// Working color: rgb and, in w, the variance of the pixel's luminance as an
// estimate of the noise it still carries; w < 0 marks a missing sample (the
// input was not finite, or nothing valid was near).
//
// Guides per pixel: the unit normal with w = 1 (surface), a zero normal with
// w = 0 (no surface: the renderer leaves background normals at zero), or
// w = -1 when the normal was not finite (unknown, constrains nothing); the
// albedo with w = its length, or w = -1 when not finite.

struct Guide {
    float4 normal;
    float4 albedo;
};
static_assert(sizeof(Guide) == 32);

struct LoadRecord {
    uint width;
    uint color_space;
    float scale;
    uint pad;
};

struct GuideRecord {
    uint width;
    uint has_normal;
    uint has_albedo;
    uint albedo_color_space;
};

struct SmoothRecord {
    uint width;
    uint height;
    uint step;
    uint pad;
};

// Edge-stopping parameters of one filter step. The normal weight is
// max(0, n_p . n_q) raised to 2^normal_squarings; the albedo weight is
// exp(-(d / sigma)^2) for the relative albedo difference d; the luminance
// weight is exp(-|l_p - l_q| / (luminance_sigma * sqrt(variance_p))).
struct StepRecord {
    uint width;
    uint height;
    uint step;   // tap spacing, or the window radius of the noise estimate
    uint guides; // bit 0: normals given, bit 1: albedo given
    float luminance_sigma;
    uint normal_squarings;
    float albedo_inv_sigma2;
    uint pad;
};

struct StoreRecord {
    uint width;
    uint color_space;
    float inv_scale;
    uint write_alpha;
};

constexpr uint guide_normal = 1u;
constexpr uint guide_albedo = 2u;
constexpr float missing = -1.0f;
// The B3-spline taps (1 4 6 4 1) / 16.
constexpr float b3[5] = {1.0f / 16.0f, 1.0f / 4.0f, 3.0f / 8.0f, 1.0f / 4.0f, 1.0f / 16.0f};
// The albedo floor is this fraction of the mean albedo length: it keeps the
// relative difference of near-black albedos from amplifying their noise while
// scaling with the albedo, so that the guide's scale does not matter.
constexpr float albedo_floor_fraction = 0.05f;
// Largest window radius of the noise estimate (the high quality's 7 x 7).
constexpr uint max_noise_radius = 3u;

inline bool finite(float3 v) noexcept { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline float luminance(float3 c) noexcept { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

inline float srgb_to_linear(float v) noexcept {
    return v <= 0.04045f ? v * (1.0f / 12.92f) : std::pow((v + 0.055f) * (1.0f / 1.055f), 2.4f);
}
inline float linear_to_srgb(float v) noexcept {
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}
inline float3 decode(float3 c, uint color_space) noexcept {
    if (color_space == static_cast<uint>(ImageColorSpace::ldr_srgb))
        return make_float3(srgb_to_linear(c.x), srgb_to_linear(c.y), srgb_to_linear(c.z));
    return c;
}
inline float3 encode(float3 c, uint color_space) noexcept {
    if (color_space == static_cast<uint>(ImageColorSpace::hdr)) return c;
    c = clamp(c, 0.0f, 1.0f);
    if (color_space == static_cast<uint>(ImageColorSpace::ldr_srgb))
        return make_float3(linear_to_srgb(c.x), linear_to_srgb(c.y), linear_to_srgb(c.z));
    return c;
}

inline float normal_weight(float4 p, float4 q, uint squarings) noexcept {
    if (p.w < 0.0f || q.w < 0.0f) return 1.0f;
    if (p.w == 0.0f || q.w == 0.0f) return p.w == q.w ? 1.0f : 0.0f; // surface against background
    float w = std::max(dot(p.xyz(), q.xyz()), 0.0f);
    for (uint i = 0; i < squarings; ++i) w *= w;
    return w;
}

// (d / sigma)^2 for the relative albedo difference
// d = |a_p - a_q| / (|a_p| + |a_q| + floor), which lies in [0, 1].
inline float albedo_exponent(float4 p, float4 q, float floor, float inv_sigma2) noexcept {
    if (p.w < 0.0f || q.w < 0.0f) return 0.0f;
    const float denominator = p.w + q.w + floor;
    if (!(denominator > 0.0f)) return 0.0f; // both black and no albedo anywhere
    const float d = length(p.xyz() - q.xyz()) / denominator;
    return d * d * inv_sigma2;
}

// A tap's edge-stopping weight as factor * exp(-exponent), so that it costs
// one exp at most.
struct Weight {
    float factor;
    float exponent;
};

// Below exp(-87) a weight is under the smallest normal float: not worth a tap.
constexpr float negligible_exponent = 87.0f;

inline Weight guide_weight(const Guide &p, const Guide &q, const StepRecord &r, float albedo_floor) noexcept {
    Weight w{1.0f, 0.0f};
    if (r.guides & guide_normal) w.factor = normal_weight(p.normal, q.normal, r.normal_squarings);
    if (r.guides & guide_albedo) w.exponent = albedo_exponent(p.albedo, q.albedo, albedo_floor, r.albedo_inv_sigma2);
    return w;
}

// Adds the luminance term |l_p - l_q| / noise_scale, where noise_scale is
// luminance_sigma * sqrt(variance_p); zero means a noiseless pixel, which
// only equal luminances may join.
inline void add_luminance(Weight &w, float lp, float lq, float noise_scale) noexcept {
    const float d = std::abs(lp - lq);
    if (noise_scale > 0.0f) w.exponent += d / noise_scale;
    else if (d != 0.0f) w.factor = 0.0f;
}

inline float evaluate(const Weight &w) noexcept {
    return w.factor > 0.0f && w.exponent < negligible_exponent ? w.factor * std::exp(-w.exponent) : 0.0f;
}

inline size_t pixel_index(uint x, uint y, uint width) noexcept { return size_t{y} * width + x; }

// ---- the kernels ------------------------------------------------------------------

// Noisy pixels into working color; non-finite ones become missing.
void load_noisy(BufferView<float4> input, BufferView<float4> color, LoadRecord r) {
    const size_t i = pixel_index(dispatch_x(), dispatch_y(), r.width);
    const float3 c = decode(input.read(i).xyz(), r.color_space) * r.scale;
    color.write(i, finite(c) ? make_float4(c, 0.0f) : make_float4(0.0f, 0.0f, 0.0f, missing));
}

void load_guides(BufferView<float4> normal, BufferView<float4> albedo, BufferView<Guide> guides, GuideRecord r) {
    const size_t i = pixel_index(dispatch_x(), dispatch_y(), r.width);
    Guide g{make_float4(0.0f, 0.0f, 0.0f, missing), make_float4(0.0f, 0.0f, 0.0f, missing)};
    if (r.has_normal) {
        const float3 n = normal.read(i).xyz();
        const float l = length(n);
        if (finite(n) && std::isfinite(l))
            g.normal = l > 0.0f ? make_float4(n * (1.0f / l), 1.0f) : make_float4(0.0f);
    }
    if (r.has_albedo) {
        const float3 a = decode(albedo.read(i).xyz(), r.albedo_color_space);
        const float l = length(a);
        if (finite(a) && std::isfinite(l)) g.albedo = make_float4(a, l);
    }
    guides.write(i, g);
}

// One B3-spline pass over noisy guides. Background pixels stay background and
// only surface normals are averaged, so the surface outline is kept.
void smooth_guides(BufferView<Guide> src, BufferView<Guide> dst, SmoothRecord r) {
    const uint px = dispatch_x(), py = dispatch_y();
    const Guide c = src.read(pixel_index(px, py, r.width));
    float3 n_sum{}, a_sum{};
    float a_weight = 0.0f;
    for (int dy = -2; dy <= 2; ++dy) {
        const long y = long{py} + long{dy} * r.step;
        if (y < 0 || y >= long{r.height}) continue;
        for (int dx = -2; dx <= 2; ++dx) {
            const long x = long{px} + long{dx} * r.step;
            if (x < 0 || x >= long{r.width}) continue;
            const Guide q = src.read(pixel_index(static_cast<uint>(x), static_cast<uint>(y), r.width));
            const float h = b3[dx + 2] * b3[dy + 2];
            if (q.normal.w > 0.0f) n_sum += h * q.normal.xyz();
            if (q.albedo.w >= 0.0f) {
                a_sum += h * q.albedo.xyz();
                a_weight += h;
            }
        }
    }
    Guide out = c;
    if (c.normal.w > 0.0f) {
        const float l = length(n_sum);
        out.normal = l > 0.0f ? make_float4(n_sum * (1.0f / l), 1.0f) : c.normal;
    }
    if (c.albedo.w >= 0.0f && a_weight > 0.0f) {
        const float3 a = a_sum * (1.0f / a_weight);
        out.albedo = make_float4(a, length(a));
    }
    dst.write(pixel_index(px, py, r.width), out);
}

// Sum and count of the known albedo lengths of one row (1-D over rows), in
// double so the mean does not depend on the image size's rounding.
void albedo_row_sums(BufferView<Guide> guides, BufferView<double2> rows, uint width) {
    const uint y = dispatch_x();
    double sum = 0.0, count = 0.0;
    for (uint x = 0; x < width; ++x) {
        const float l = guides.read(pixel_index(x, y, width)).albedo.w;
        if (l >= 0.0f) {
            sum += l;
            count += 1.0;
        }
    }
    rows.write(y, make_double2(sum, count));
}

// One thread: globals[0] = the albedo floor.
void albedo_floor(BufferView<double2> rows, BufferView<float> globals, uint height) {
    double sum = 0.0, count = 0.0;
    for (uint y = 0; y < height; ++y) {
        const double2 r = rows.read(y);
        sum += r.x;
        count += r.y;
    }
    globals.write(0, count > 0.0 ? static_cast<float>(albedo_floor_fraction * sum / count) : 0.0f);
}

// Variance of the luminance over a (2 step + 1)^2 window, counting only the
// neighbours that the guides say lie on the same surface, so that albedo and
// geometry edges do not count as noise. Two passes (mean, then squared
// deviations) to avoid the cancellation of E[l^2] - E[l]^2.
void estimate_noise(BufferView<float4> src, BufferView<float4> dst, BufferView<Guide> guides,
                    BufferView<float> globals, StepRecord r) {
    const uint px = dispatch_x(), py = dispatch_y();
    const size_t i = pixel_index(px, py, r.width);
    const float4 c = src.read(i);
    if (c.w < 0.0f) {
        dst.write(i, c);
        return;
    }
    const Guide gp = guides.read(i);
    const float floor = globals.read(0);
    const long radius = std::min(long{r.step}, long{max_noise_radius});
    const uint y0 = static_cast<uint>(std::max(long{py} - radius, 0L));
    const uint y1 = static_cast<uint>(std::min(long{py} + radius, long{r.height} - 1));
    const uint x0 = static_cast<uint>(std::max(long{px} - radius, 0L));
    const uint x1 = static_cast<uint>(std::min(long{px} + radius, long{r.width} - 1));
    constexpr uint window = (2 * max_noise_radius + 1) * (2 * max_noise_radius + 1);
    float weights[window], lums[window];
    uint n = 0;
    float sum_w = 0.0f, sum_l = 0.0f;
    for (uint y = y0; y <= y1; ++y)
        for (uint x = x0; x <= x1; ++x) {
            const size_t j = pixel_index(x, y, r.width);
            const float4 q = src.read(j);
            if (q.w < 0.0f) continue;
            const float w = evaluate(guide_weight(gp, guides.read(j), r, floor));
            if (!(w > 0.0f)) continue;
            weights[n] = w;
            lums[n] = luminance(q.xyz());
            sum_w += w;
            sum_l += w * lums[n];
            ++n;
        }
    const float mean = sum_l / sum_w; // the centre always counts
    float sum_d = 0.0f;
    for (uint k = 0; k < n; ++k) sum_d += weights[k] * (lums[k] - mean) * (lums[k] - mean);
    dst.write(i, make_float4(c.xyz(), sum_d / sum_w));
}

// One a-trous iteration: the B3-spline kernel with taps step pixels apart,
// weighted by the guides and by the luminance difference relative to the
// centre's noise. The variance is carried along with the squared weights, so
// later iterations compare against the noise that is left. A missing centre
// takes the guided mean of its valid neighbours.
void atrous_step(BufferView<float4> src, BufferView<float4> dst, BufferView<Guide> guides,
                 BufferView<float> globals, StepRecord r) {
    const uint px = dispatch_x(), py = dispatch_y();
    const size_t i = pixel_index(px, py, r.width);
    const float4 c = src.read(i);
    const Guide gp = guides.read(i);
    const float floor = globals.read(0);
    const bool centre_valid = c.w >= 0.0f;
    const float lp = luminance(c.xyz());
    const float noise_scale = r.luminance_sigma * std::sqrt(std::max(c.w, 0.0f));
    float3 sum_c{};
    float sum_w = 0.0f, sum_v = 0.0f;
    for (int dy = -2; dy <= 2; ++dy) {
        const long y = long{py} + long{dy} * r.step;
        if (y < 0 || y >= long{r.height}) continue;
        for (int dx = -2; dx <= 2; ++dx) {
            const long x = long{px} + long{dx} * r.step;
            if (x < 0 || x >= long{r.width}) continue;
            const size_t j = pixel_index(static_cast<uint>(x), static_cast<uint>(y), r.width);
            const float4 q = src.read(j);
            if (q.w < 0.0f) continue;
            Weight e = guide_weight(gp, guides.read(j), r, floor);
            if (centre_valid) add_luminance(e, lp, luminance(q.xyz()), noise_scale);
            const float w = b3[dx + 2] * b3[dy + 2] * evaluate(e);
            if (!(w > 0.0f)) continue;
            sum_c += w * q.xyz();
            sum_w += w;
            sum_v += w * w * q.w;
        }
    }
    float4 out = make_float4(0.0f, 0.0f, 0.0f, missing);
    if (sum_w > 0.0f) {
        const float3 mean = sum_c * (1.0f / sum_w);
        const float variance = sum_v / (sum_w * sum_w);
        if (finite(mean) && std::isfinite(variance)) out = make_float4(mean, variance);
    }
    dst.write(i, out);
}

// Working color to the output; a pixel left missing is written as black.
void store_result(BufferView<float4> color, BufferView<float4> input, BufferView<float4> output, StoreRecord r) {
    const size_t i = pixel_index(dispatch_x(), dispatch_y(), r.width);
    const float4 c = color.read(i);
    const float3 v = c.w < 0.0f ? make_float3(0.0f) : encode(c.xyz() * r.inv_scale, r.color_space);
    if (r.write_alpha) {
        output.write(i, make_float4(v, input.read(i).w));
    } else {
        float4 &o = output[i]; // the fourth float is not touched
        o.x = v.x;
        o.y = v.y;
        o.z = v.z;
    }
}

struct QualitySettings {
    uint iterations;
    uint noise_radius;
};
QualitySettings settings(FilterQuality q) {
    switch (q) {
        case FilterQuality::fast: return {4u, 1u};
        case FilterQuality::balanced: return {5u, 2u};
        case FilterQuality::high: break;
    }
    return {5u, 3u};
}

} // namespace

// ---- kernels of a device --------------------------------------------------------------

struct DenoiserExt::Kernels {
    Shader<2, BufferView<float4>, BufferView<float4>, LoadRecord> load_noisy;
    Shader<2, BufferView<float4>, BufferView<float4>, BufferView<Guide>, GuideRecord> load_guides;
    Shader<2, BufferView<Guide>, BufferView<Guide>, SmoothRecord> smooth_guides;
    Shader<1, BufferView<Guide>, BufferView<double2>, uint> albedo_row_sums;
    Shader<1, BufferView<double2>, BufferView<float>, uint> albedo_floor;
    Shader<2, BufferView<float4>, BufferView<float4>, BufferView<Guide>, BufferView<float>, StepRecord> estimate_noise;
    Shader<2, BufferView<float4>, BufferView<float4>, BufferView<Guide>, BufferView<float>, StepRecord> atrous_step;
    Shader<2, BufferView<float4>, BufferView<float4>, BufferView<float4>, StoreRecord> store_result;
};

namespace {
ShaderOption named(const char *name) {
    ShaderOption o;
    o.name = name;
    return o;
}
} // namespace

DenoiserExt::DenoiserExt(const Device &device) {
    auto k = std::make_shared<Kernels>();
    k->load_noisy = device.compile<2>(load_noisy, named("denoiser_load_noisy"));
    k->load_guides = device.compile<2>(load_guides, named("denoiser_load_guides"));
    k->smooth_guides = device.compile<2>(smooth_guides, named("denoiser_smooth_guides"));
    k->albedo_row_sums = device.compile<1>(albedo_row_sums, named("denoiser_albedo_row_sums"));
    k->albedo_floor = device.compile<1>(albedo_floor, named("denoiser_albedo_floor"));
    k->estimate_noise = device.compile<2>(estimate_noise, named("denoiser_estimate_noise"));
    k->atrous_step = device.compile<2>(atrous_step, named("denoiser_atrous_step"));
    k->store_result = device.compile<2>(store_result, named("denoiser_store_result"));
    _kernels = std::move(k);
}

DenoiserExt::~DenoiserExt() = default;

std::shared_ptr<DenoiserExt::Denoiser> DenoiserExt::create(Stream &stream) const {
    return std::make_shared<Denoiser>(_kernels, stream);
}

// ---- the input ------------------------------------------------------------------------

bool DenoiserExt::DenoiserInput::check_image(std::string_view what, BufferView<float4> view, ImageFormat format,
                                             ImageColorSpace color_space, float input_scale) const {
    const size_t pixels = size_t{_width} * _height;
    std::string name{what};
    if (!known(format)) {
        report(name + ": unsupported image format " + std::to_string(static_cast<uint32_t>(format)) +
               " (2: three floats, 3: four floats per pixel)");
        return false;
    }
    if (!known(color_space)) {
        report(name + ": unknown colour space " + std::to_string(static_cast<uint32_t>(color_space)));
        return false;
    }
    if (!std::isfinite(input_scale) || !(input_scale > 0.0f)) {
        report(name + ": input scale must be finite and positive, not " + std::to_string(input_scale));
        return false;
    }
    if (view.size() != pixels || (pixels != 0 && view.data() == nullptr)) {
        report(name + ": view of " + std::to_string(view.size()) + " pixels for a " + std::to_string(_width) +
               " x " + std::to_string(_height) + " image");
        return false;
    }
    return true;
}

bool DenoiserExt::DenoiserInput::push_noisy_image(BufferView<float4> input, BufferView<float4> output,
                                                  ImageFormat format, ImageColorSpace color_space,
                                                  float input_scale) {
    if (!check_image("noisy image input", input, format, color_space, input_scale) ||
        !check_image("noisy image output", output, format, color_space, input_scale))
        return false;
    _noisy.push_back(Image{input, output, format, color_space, input_scale});
    return true;
}

bool DenoiserExt::DenoiserInput::push_feature_image(std::string_view feature, BufferView<float4> view,
                                                    ImageFormat format, ImageColorSpace color_space,
                                                    float input_scale) {
    if (feature != "albedo" && feature != "normal" && feature != "flow") {
        report("unknown feature \"" + std::string{feature} + "\" (albedo, normal or flow)");
        return false;
    }
    if (this->feature(feature)) {
        report("feature \"" + std::string{feature} + "\" given twice");
        return false;
    }
    if (!check_image("feature \"" + std::string{feature} + "\"", view, format, color_space, input_scale))
        return false;
    _features.emplace_back(std::string{feature}, Image{view, {}, format, color_space, input_scale});
    return true;
}

const DenoiserExt::Image *DenoiserExt::DenoiserInput::feature(std::string_view feature) const noexcept {
    for (const auto &[n, image] : _features)
        if (n == feature) return &image;
    return nullptr;
}

// ---- the denoiser ---------------------------------------------------------------------

struct DenoiserExt::Denoiser::State {
    uint width = 0, height = 0;
    std::vector<Image> noisy;
    Image normal, albedo;
    bool has_normal = false, has_albedo = false;
    PrefilterMode prefilter = PrefilterMode::none;
    FilterQuality quality = FilterQuality::high;
    bool noisy_features = false;
    Buffer<float4> ping, pong;
    Buffer<Guide> guides, guides_scratch;
    Buffer<double2> rows;
    Buffer<float> globals;
};

DenoiserExt::Denoiser::Denoiser(std::shared_ptr<const Kernels> kernels, Stream stream)
    : _kernels{std::move(kernels)}, _stream{std::move(stream)} {}
DenoiserExt::Denoiser::~Denoiser() = default;

bool DenoiserExt::Denoiser::init(const DenoiserInput &input) {
    const uint w = input.width(), h = input.height();
    if (w == 0 || h == 0) {
        report("cannot denoise an image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
        return false;
    }
    if (input.noisy_images().empty()) {
        report("the input has no noisy image");
        return false;
    }
    if (!known(input.prefilter_mode)) {
        report("unknown prefilter mode " + std::to_string(static_cast<uint32_t>(input.prefilter_mode)));
        return false;
    }
    if (!known(input.filter_quality)) {
        report("unknown filter quality " + std::to_string(static_cast<uint32_t>(input.filter_quality)));
        return false;
    }
    auto s = std::make_unique<State>();
    s->width = w;
    s->height = h;
    s->noisy = input.noisy_images();
    if (const Image *n = input.feature("normal")) {
        s->normal = *n;
        s->has_normal = true;
    }
    if (const Image *a = input.feature("albedo")) {
        s->albedo = *a;
        s->has_albedo = true;
    }
    s->prefilter = input.prefilter_mode;
    s->quality = input.filter_quality;
    s->noisy_features = input.noisy_features;
    const size_t pixels = size_t{w} * h;
    s->ping = Buffer<float4>{pixels};
    s->pong = Buffer<float4>{pixels};
    s->guides = Buffer<Guide>{pixels};
    if (s->noisy_features && s->prefilter != PrefilterMode::none) s->guides_scratch = Buffer<Guide>{pixels};
    s->rows = Buffer<double2>{h};
    s->globals = Buffer<float>{1};
    _state = std::move(s);
    return true;
}

bool DenoiserExt::Denoiser::execute(bool async) {
    if (!_state) {
        report("execute before init");
        return false;
    }
    const Kernels &k = *_kernels;
    State &s = *_state;
    const uint2 size{s.width, s.height};

    // Guides first: a noisy image's output may be written over a guide.
    _stream << k.load_guides(s.normal.input, s.albedo.input, s.guides.view(),
                             GuideRecord{s.width, s.has_normal ? 1u : 0u, s.has_albedo ? 1u : 0u,
                                         static_cast<uint>(s.albedo.color_space)})
                   .dispatch(size);
    if (s.noisy_features && s.prefilter != PrefilterMode::none) {
        const uint passes = s.prefilter == PrefilterMode::accurate ? 2u : 1u;
        for (uint p = 0; p < passes; ++p) {
            _stream << k.smooth_guides(s.guides.view(), s.guides_scratch.view(), SmoothRecord{s.width, s.height, 1u << p, 0u})
                           .dispatch(size)
                    << s.guides.copy_from(s.guides_scratch.view());
        }
    }
    _stream << k.albedo_row_sums(s.guides.view(), s.rows.view(), s.width).dispatch(s.height)
            << k.albedo_floor(s.rows.view(), s.globals.view(), s.height).dispatch(1u);

    // Noisy guides get softer edge-stopping: their own noise must not read as edges.
    const QualitySettings q = settings(s.quality);
    const float albedo_sigma = s.noisy_features ? 0.15f : 0.05f;
    StepRecord step{s.width,
                    s.height,
                    0u,
                    (s.has_normal ? guide_normal : 0u) | (s.has_albedo ? guide_albedo : 0u),
                    4.0f,
                    s.noisy_features ? 4u : 7u, // exponent 16 or 128
                    1.0f / (albedo_sigma * albedo_sigma),
                    0u};
    for (const Image &image : s.noisy) {
        _stream << k.load_noisy(image.input, s.ping.view(),
                                LoadRecord{s.width, static_cast<uint>(image.color_space), image.input_scale, 0u})
                       .dispatch(size);
        step.step = q.noise_radius;
        _stream << k.estimate_noise(s.ping.view(), s.pong.view(), s.guides.view(), s.globals.view(), step).dispatch(size);
        BufferView<float4> src = s.pong.view(), dst = s.ping.view();
        for (uint i = 0; i < q.iterations; ++i) {
            step.step = 1u << i;
            _stream << k.atrous_step(src, dst, s.guides.view(), s.globals.view(), step).dispatch(size);
            std::swap(src, dst);
        }
        _stream << k.store_result(src, image.input, image.output,
                                  StoreRecord{s.width, static_cast<uint>(image.color_space), 1.0f / image.input_scale,
                                              image.format == ImageFormat::float4 ? 1u : 0u})
                       .dispatch(size);
    }
    if (!async) _stream.synchronize();
    return true;
}

void DenoiserExt::Denoiser::release() noexcept { _state.reset(); }
bool DenoiserExt::Denoiser::initialized() const noexcept { return static_cast<bool>(_state); }

// ---- registration -----------------------------------------------------------------------

namespace {
const bool registered = [] {
    register_extension(DenoiserExt::name,
                       [](const Device &device) { return std::make_unique<DenoiserExt>(device); });
    return true;
}();
} // namespace

} // namespace orvane::compute
