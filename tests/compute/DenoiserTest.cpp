/*
 * Checks the denoiser extension of the cpu device on small synthetic frames whose noise-free image
 * is known. The helpers build a frame, upload it, run the denoiser and download the result, which
 * the tests compare with the clean image or with another run. The denoiser's order of use is
 * fixed: push the images into an input, init with it, then execute. Quality is judged by error
 * bounds, while alpha, in-place use and ignored flow are judged by exact equality. The frames come
 * from fixed seeds, so a run can be repeated.
 */
#include <orvane/compute/Compute.h>
#include <orvane/compute/Denoiser.h>
#include <orvane/compute/Log.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace orvane::compute;
using Format = DenoiserExt::ImageFormat;
using ColorSpace = DenoiserExt::ImageColorSpace;
using Quality = DenoiserExt::FilterQuality;
using Prefilter = DenoiserExt::PrefilterMode;

namespace {

constexpr uint size = 128;
// 128 x 128 gives 16384 pixels. Widening before the product keeps the multiplication in size_t.
constexpr size_t pixels = size_t{size} * size;

// One device serves all tests in this file. It is created on first use and kept, which lets the
// extension test expect the same pointer from repeated lookups.
Device &cpu() {
    static Device device = Context{"."}.create_device("cpu");
    return device;
}
DenoiserExt &ext() { return *cpu().extension<DenoiserExt>(); }

// A frame as the renderer hands it over: beauty with albedo and normal guides.
struct Frame {
    // All four are stored row by row, pixel (x, y) at y * size + x. The clean image is never
    // handed to the denoiser; it is the reference for measuring errors.
    std::vector<float4> clean, beauty, albedo, normal;
};

struct Options {
    // The defaults describe the usual run, with both guides, high quality and no prefilter, so a
    // test names only what it changes.
    bool albedo = true;
    bool normal = true;
    Quality quality = Quality::high;
    bool noisy_features = false;
    Prefilter prefilter = Prefilter::none;
    bool flow = false;
};

Buffer<float4> upload(const std::vector<float4> &host) {
    Buffer<float4> b = cpu().create_buffer<float4>(host.size());
    Stream s = cpu().create_stream();
    // Waits for the copy before returning, because callers pass temporary vectors that are gone
    // once the calling statement ends.
    s << b.copy_from(host.data()) << synchronize();
    return b;
}
std::vector<float4> download(const Buffer<float4> &b) {
    std::vector<float4> host(b.size());
    Stream s = cpu().create_stream();
    // The copy must have finished before host is returned, or the caller would compare values that
    // are still being written.
    s << b.copy_to(host.data()) << synchronize();
    return host;
}

// Denoises the beauty into a separate output and returns the output.
std::vector<float4> denoise(const Frame &f, const Options &o = {}) {
    Buffer<float4> beauty = upload(f.beauty), out = cpu().create_buffer<float4>(pixels);
    Buffer<float4> albedo = upload(f.albedo), normal = upload(f.normal);
    Buffer<float4> flow = upload(std::vector<float4>(pixels, make_float4(3.0f, -2.0f, 0.0f, 0.0f)));
    DenoiserExt::DenoiserInput input{size, size};
    // EXPECT is used here because gtest's ASSERT macros return without a value and so don't
    // compile in a function that returns a vector.
    EXPECT_TRUE(input.push_noisy_image(beauty.view(), out.view(), Format::float3, ColorSpace::hdr, 1.0f));
    if (o.albedo) {
        EXPECT_TRUE(input.push_feature_image("albedo", albedo.view(), Format::float3, ColorSpace::hdr, 1.0f));
    }
    if (o.normal) {
        EXPECT_TRUE(input.push_feature_image("normal", normal.view(), Format::float3, ColorSpace::hdr, 1.0f));
    }
    if (o.flow) {
        EXPECT_TRUE(input.push_feature_image("flow", flow.view(), Format::float3, ColorSpace::hdr, 1.0f));
    }
    input.filter_quality = o.quality;
    input.noisy_features = o.noisy_features;
    input.prefilter_mode = o.prefilter;
    Stream stream = cpu().create_stream();
    auto denoiser = ext().create(stream);
    EXPECT_TRUE(denoiser->init(input));
    // After execute(true) the stream is synchronized before the output is downloaded. The tests
    // that pass false download straight away.
    EXPECT_TRUE(denoiser->execute(true));
    stream.synchronize();
    return download(out);
}

// Flat grey with flat guides and independent Gaussian noise per channel.
Frame flat(float value, float sigma, unsigned seed) {
    std::mt19937 rng{seed};
    std::normal_distribution<float> noise{0.0f, sigma};
    Frame f;
    f.clean.assign(pixels, make_float4(value, value, value, 1.0f));
    // Each color channel gets its own noise draw, so averaging neighbours brings the error down.
    // Alpha stays at 1.
    for (size_t i = 0; i < pixels; ++i)
        f.beauty.push_back(make_float4(value + noise(rng), value + noise(rng), value + noise(rng), 1.0f));
    f.albedo.assign(pixels, make_float4(0.5f, 0.5f, 0.5f, 0.0f));
    f.normal.assign(pixels, make_float4(0.0f, 0.0f, 1.0f, 0.0f));
    return f;
}

// A scene with structure in every channel: albedo patches, a geometry edge,
// a lighting gradient and noise, so that every weight of the filter matters.
Frame structured(unsigned seed) {
    std::mt19937 rng{seed};
    std::normal_distribution<float> noise{0.0f, 0.08f};
    Frame f;
    for (uint y = 0; y < size; ++y)
        for (uint x = 0; x < size; ++x) {
            // Patches are 16 pixels wide and 20 high and cycle through five albedos: pixel (40,
            // 25) gives 2 + 3 * 1 = 5, so patch 0. A step right adds 1 and a step down adds 3
            // modulo 5, so patches that share an edge always differ.
            const uint patch = (x / 16 + 3 * (y / 20)) % 5;
            const float3 a = make_float3(0.1f + 0.2f * patch, 0.7f - 0.1f * patch, 0.3f + 0.05f * patch);
            // The normal changes along the diagonal x + y = 128, which doesn't follow the patch
            // borders, so the two guides mark different edges.
            const float3 n = x + y < size ? make_float3(0.0f, 0.0f, 1.0f) : normalize(make_float3(0.6f, 0.1f, 0.8f));
            // Brightness rises from 0.5 in the top row to about 1.99 in the bottom one. Neither
            // guide shows this gradient.
            const float light = 0.5f + 1.5f * static_cast<float>(y) / size;
            const float3 c = a * light;
            f.clean.push_back(make_float4(c, 1.0f));
            f.beauty.push_back(make_float4(c.x + noise(rng), c.y + noise(rng), c.z + noise(rng), 1.0f));
            f.albedo.push_back(make_float4(a, 0.0f));
            f.normal.push_back(make_float4(n, 0.0f));
        }
    return f;
}

// Root mean square error over the three color channels; alpha is left out. An error of 0.1 in each
// channel of each pixel gives 0.1. b must be at least as long as a.
double rmse(const std::vector<float4> &a, const std::vector<float4> &b) {
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 3; ++c) sum += std::pow(double{a[i][c]} - double{b[i][c]}, 2.0);
    return std::sqrt(sum / (3.0 * a.size()));
}

// Largest color magnitude, used to turn a relative tolerance into an absolute one.
float max_abs(const std::vector<float4> &a) {
    float m = 0.0f;
    for (const float4 &v : a) m = std::max({m, std::abs(v.x), std::abs(v.y), std::abs(v.z)});
    return m;
}

// Records the layer's messages while alive.
struct LogCapture {
    std::vector<std::string> errors;
    LogCapture() {
        // The sink holds a pointer to this object, so the capture has to stay where it was built.
        // Messages below error level are dropped.
        set_log_sink([this](LogLevel level, std::string_view m) {
            if (level == LogLevel::error) errors.emplace_back(m);
        });
    }
    // Sets an empty sink rather than restoring an earlier one, so captures must not be nested: the
    // inner one would silence the outer.
    ~LogCapture() { set_log_sink({}); }
};

} // namespace

TEST(Denoiser, IsTheDevicesDenoiserExtension) {
    EXPECT_STREQ(DenoiserExt::name, "DenoiserExt");
    DenoiserExt *a = cpu().extension<DenoiserExt>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, cpu().extension<DenoiserExt>());
    // Looking the extension up by its name string must give the same object as the typed lookup;
    // the cast puts both pointers in terms of the base class.
    EXPECT_EQ(static_cast<DeviceExtension *>(a), cpu().extension("DenoiserExt"));
}

TEST(Denoiser, LowersTheNoiseOfAFlatImageFourfold) {
    struct Case { const char *name; Options options; };
    const Case cases[] = {
        {"guided, high", {}},
        {"guided, balanced", {.quality = Quality::balanced}},
        {"guided, fast", {.quality = Quality::fast}},
        {"no guides", {.albedo = false, .normal = false}},
    };
    const Frame f = flat(0.5f, 0.1f, 7u);
    const double before = rmse(f.beauty, f.clean);
    for (const Case &c : cases) {
        const double after = rmse(denoise(f, c.options), f.clean);
        // With a sigma of 0.1 the error before is close to 0.1, so the result has to land below
        // about 0.025.
        EXPECT_LT(after * 4.0, before) << c.name << ": " << before << " -> " << after;
    }
}

TEST(Denoiser, KeepsGuideEdges) {
    // The clean value steps from 0.2 to 0.8 at x = 64; the guide that marks the
    // edge is either the albedo or the normal (with the other one flat). The
    // color alone keeps the edge from a few pixels away; only the guides keep
    // the pixels next to it.
    enum class Edge { albedo, normal };
    for (Edge edge : {Edge::albedo, Edge::normal}) {
        std::mt19937 rng{11u};
        std::normal_distribution<float> noise{0.0f, 0.1f};
        Frame f;
        for (uint y = 0; y < size; ++y)
            for (uint x = 0; x < size; ++x) {
                const bool right = x >= size / 2;
                const float v = right ? 0.8f : 0.2f;
                f.clean.push_back(make_float4(v, v, v, 1.0f));
                f.beauty.push_back(make_float4(v + noise(rng), v + noise(rng), v + noise(rng), 1.0f));
                // In the albedo case the guide steps together with the image; in the normal case
                // it is flat at 0.5, so only the normal can mark the edge.
                const float a = edge == Edge::albedo ? v : 0.5f;
                f.albedo.push_back(make_float4(a, a, a, 0.0f));
                f.normal.push_back(edge == Edge::normal && right ? make_float4(1.0f, 0.0f, 0.0f, 0.0f)
                                                                 : make_float4(0.0f, 0.0f, 1.0f, 0.0f));
            }
        const auto out = denoise(f);
        const char *name = edge == Edge::albedo ? "albedo edge" : "normal edge";
        float worst = 0.0f;
        for (size_t i = 0; i < pixels; ++i)
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(out[i][c] - f.clean[i][c]));
        // Bounds the worst single channel, since a blurred column at the edge would barely move
        // the average. Mixing in 10% of the other side of the 0.6 step already shifts a pixel by
        // 0.06, above the limit.
        EXPECT_LT(worst, 0.04f) << name;
        EXPECT_LT(rmse(out, f.clean) * 4.0, rmse(f.beauty, f.clean)) << name;
    }
}

TEST(Denoiser, IsLinearInTheBeautysScale) {
    const Frame f = structured(3u);
    const auto reference = denoise(f);
    const float peak = max_abs(reference);
    for (float k : {0.25f, 3.0f, 1e-3f, 1e3f}) {
        Frame scaled = f;
        // Only the beauty's color is scaled; guides and alpha stay as they are. A filter that
        // compared colors against a fixed threshold would give a different picture at 1e-3 than at
        // 1e3.
        for (float4 &v : scaled.beauty) v = make_float4(v.xyz() * k, v.w);
        const auto out = denoise(scaled);
        float worst = 0.0f;
        for (size_t i = 0; i < pixels; ++i)
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(out[i][c] - k * reference[i][c]));
        // The tolerance grows with k, so it stays relative: with a peak of 2 and k = 1000 it is
        // 0.02.
        EXPECT_LE(worst, 1e-5f * k * peak) << "k = " << k;
    }
}

TEST(Denoiser, IgnoresTheGuidesScale) {
    const Frame f = structured(5u);
    const auto reference = denoise(f);
    const float peak = max_abs(reference);
    struct Case { float albedo, normal; };
    // Each guide is scaled alone, down and up, and then both together. The scaled normals are no
    // longer of unit length, and the output still has to match.
    for (const Case c : {Case{7.0f, 1.0f}, Case{0.01f, 1.0f}, Case{1.0f, 0.3f}, Case{1.0f, 25.0f}, Case{300.0f, 64.0f}}) {
        Frame scaled = f;
        for (float4 &a : scaled.albedo) a = make_float4(a.xyz() * c.albedo, a.w);
        for (float4 &n : scaled.normal) n = make_float4(n.xyz() * c.normal, n.w);
        const auto out = denoise(scaled);
        float worst = 0.0f;
        for (size_t i = 0; i < pixels; ++i)
            for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::abs(out[i][ch] - reference[i][ch]));
        // No scale factor appears in the bound, because the beauty is unchanged and so the output
        // has to be too.
        EXPECT_LE(worst, 1e-5f * peak) << "albedo x" << c.albedo << ", normal x" << c.normal;
    }
}

TEST(Denoiser, LeavesAlphaAloneAndWorksInPlace) {
    Frame f = flat(0.5f, 0.1f, 13u);
    // Alpha runs from -3 to 21 in steps of 0.25, which floats hold exactly, so it can be compared
    // with ==. The period of 97 doesn't divide the row width: row 1 starts at 128 % 97 = 31, or
    // 4.75, so alpha taken from a wrong row is noticed.
    for (size_t i = 0; i < pixels; ++i) f.beauty[i].w = static_cast<float>(i % 97) * 0.25f - 3.0f;
    const auto reference = denoise(f); // out of place, format 2
    Buffer<float4> albedo = upload(f.albedo), normal = upload(f.normal);
    struct Case { const char *name; Format format; bool in_place; };
    for (const Case c : {Case{"float3 in place", Format::float3, true}, Case{"float3 to another view", Format::float3, false},
                         Case{"float4 in place", Format::float4, true}, Case{"float4 to another view", Format::float4, false}}) {
        Buffer<float4> beauty = upload(f.beauty);
        // The separate target starts with an alpha of 42, a value the ramp never reaches, which
        // tells an untouched alpha from a copied one.
        Buffer<float4> other = upload(std::vector<float4>(pixels, make_float4(9.0f, 9.0f, 9.0f, 42.0f)));
        BufferView<float4> out = c.in_place ? beauty.view() : other.view();
        DenoiserExt::DenoiserInput input{size, size};
        ASSERT_TRUE(input.push_noisy_image(beauty.view(), out, c.format, ColorSpace::hdr, 1.0f));
        ASSERT_TRUE(input.push_feature_image("albedo", albedo.view(), Format::float3, ColorSpace::hdr, 1.0f));
        ASSERT_TRUE(input.push_feature_image("normal", normal.view(), Format::float3, ColorSpace::hdr, 1.0f));
        Stream stream = cpu().create_stream();
        auto denoiser = ext().create(stream);
        ASSERT_TRUE(denoiser->init(input));
        ASSERT_TRUE(denoiser->execute(false));
        const auto result = download(c.in_place ? beauty : other);
        // Writing float3 to another view must leave that view's 42 in place. Writing float4
        // carries the input's alpha over, and in place the input's alpha is already there.
        const bool alpha_is_input = c.in_place || c.format == Format::float4;
        size_t bad_rgb = 0, bad_alpha = 0;
        for (size_t i = 0; i < pixels; ++i) {
            // Color must match exactly, since neither the format nor the place of the output may
            // influence the filtering.
            bad_rgb += !all(result[i].xyz() == reference[i].xyz());
            bad_alpha += result[i].w != (alpha_is_input ? f.beauty[i].w : 42.0f);
        }
        EXPECT_EQ(bad_rgb, 0u) << c.name;
        EXPECT_EQ(bad_alpha, 0u) << c.name;
    }
}

TEST(Denoiser, NonFiniteSamplesDoNotSpread) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    Frame f = flat(0.5f, 0.1f, 17u);
    const auto at = [&](uint x, uint y) -> float4 & { return f.beauty[size_t{y} * size + x]; };
    at(10, 10) = make_float4(nan, nan, nan, 1.0f);
    at(50, 20) = make_float4(inf, 0.5f, 0.5f, 1.0f);
    at(51, 20) = make_float4(-inf, -inf, -inf, 1.0f);
    at(90, 100).y = nan;
    // The hole covers x 30 to 54 and y 60 to 84. Its centre (42, 72) is 13 pixels from the nearest
    // finite sample, so filling it takes values from well beyond the direct neighbours.
    for (uint y = 60; y < 85; ++y)
        for (uint x = 30; x < 55; ++x) at(x, y) = make_float4(nan, inf, nan, 1.0f); // a hole 25 pixels wide
    const auto out = denoise(f);
    size_t far_off = 0;
    for (const float4 &v : out)
        for (int c = 0; c < 3; ++c) far_off += !(std::abs(v[c] - 0.5f) < 0.1f); // also counts NaN
    EXPECT_EQ(far_off, 0u);

    // Nothing finite at all: every pixel is written, as black.
    Frame empty = flat(0.5f, 0.1f, 19u);
    for (float4 &v : empty.beauty) v = make_float4(nan, nan, nan, 1.0f);
    size_t not_black = 0;
    for (const float4 &v : denoise(empty)) not_black += !all(v.xyz() == make_float3(0.0f));
    EXPECT_EQ(not_black, 0u);
}

TEST(Denoiser, ConstantImagesComeBackInEveryColorSpace) {
    for (ColorSpace space : {ColorSpace::hdr, ColorSpace::ldr_linear, ColorSpace::ldr_srgb}) {
        const float4 value = make_float4(0.7f, 0.25f, 0.04f, 0.5f);
        Buffer<float4> beauty = upload(std::vector<float4>(pixels, value));
        DenoiserExt::DenoiserInput input{size, size};
        // Runs in place, without guides and with a scale of 2.5. Neither the scale nor the color
        // space conversion may leave a trace in the result, and alpha is compared along with the
        // color.
        ASSERT_TRUE(input.push_noisy_image(beauty.view(), beauty.view(), Format::float3, space, 2.5f));
        Stream stream = cpu().create_stream();
        auto denoiser = ext().create(stream);
        ASSERT_TRUE(denoiser->init(input));
        ASSERT_TRUE(denoiser->execute(false));
        float worst = 0.0f;
        for (const float4 &v : download(beauty)) worst = std::max(worst, reduce_max(abs(v - value)));
        EXPECT_LT(worst, 1e-5f) << "colour space " << static_cast<int>(space);
    }
}

TEST(Denoiser, AcceptsAndIgnoresFlow) {
    const Frame f = structured(23u);
    // Both runs use the same frame, so the constant flow of (3, -2) is the only difference. An
    // output shifted or reweighted by it would fail the exact comparison.
    const auto with = denoise(f, {.flow = true}), without = denoise(f);
    size_t differ = 0;
    for (size_t i = 0; i < pixels; ++i) differ += !all(with[i].xyz() == without[i].xyz());
    EXPECT_EQ(differ, 0u);
}

TEST(Denoiser, PrefiltersNoisyFeatures) {
    // A noisy albedo guide over a flat image: taken at face value its noise
    // reads as edges everywhere; flagged as noisy it is trusted less, and
    // prefiltered it no longer stops the filter.
    Frame f = flat(0.5f, 0.1f, 29u);
    std::mt19937 rng{31u};
    std::normal_distribution<float> noise{0.0f, 0.15f};
    // The guide's noise has its own seed, so it is unrelated to the noise in the beauty, and none
    // of the edges it suggests exist in the clean image.
    for (float4 &a : f.albedo) a = make_float4(0.5f + noise(rng), 0.5f + noise(rng), 0.5f + noise(rng), 0.0f);
    const double before = rmse(f.beauty, f.clean);
    const double trusted = rmse(denoise(f), f.clean);
    const double flagged = rmse(denoise(f, {.noisy_features = true}), f.clean);
    EXPECT_LT(flagged, trusted);
    for (Prefilter p : {Prefilter::fast, Prefilter::accurate}) {
        const double prefiltered = rmse(denoise(f, {.noisy_features = true, .prefilter = p}), f.clean);
        EXPECT_LT(prefiltered * 4.0, before) << static_cast<int>(p);
        // Two bounds apply: the prefiltered result has to reach the fourfold gain asked of clean
        // guides, and also halve the error left when the guide is merely flagged as noisy.
        EXPECT_LT(prefiltered * 2.0, flagged) << static_cast<int>(p);
    }
}

TEST(Denoiser, RejectsBadInputAndKeepsItsState) {
    // One element short of a full frame, the smallest shortage a size check has to catch.
    Buffer<float4> good = cpu().create_buffer<float4>(pixels), small = cpu().create_buffer<float4>(pixels - 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *name;
        bool noisy; // push_noisy_image, else push_feature_image
        // Used only when noisy is false; the other rows leave it empty.
        const char *feature;
        BufferView<float4> view;
        Format format;
        ColorSpace space;
        float scale;
    };
    const Case cases[] = {
        {"short noisy view", true, "", small.view(), Format::float3, ColorSpace::hdr, 1.0f},
        {"noisy format 0", true, "", good.view(), Format{0}, ColorSpace::hdr, 1.0f},
        {"noisy format 7", true, "", good.view(), Format{7}, ColorSpace::hdr, 1.0f},
        {"colour space 3", true, "", good.view(), Format::float3, ColorSpace{3}, 1.0f},
        {"zero scale", true, "", good.view(), Format::float3, ColorSpace::hdr, 0.0f},
        {"NaN scale", true, "", good.view(), Format::float3, ColorSpace::hdr, nan},
        {"unknown feature", false, "depth", good.view(), Format::float3, ColorSpace::hdr, 1.0f},
        {"duplicate feature", false, "albedo", good.view(), Format::float3, ColorSpace::hdr, 1.0f},
        {"short feature view", false, "normal", small.view(), Format::float3, ColorSpace::hdr, 1.0f},
    };
    for (const Case &c : cases) {
        // A new capture for each row starts the error count at zero, so exactly one message per
        // rejected push can be required.
        LogCapture log;
        DenoiserExt::DenoiserInput input{size, size};
        // Pushed first so that the duplicate row has something to collide with, and so that the
        // checks below can see an earlier feature survive a rejected push.
        ASSERT_TRUE(input.push_feature_image("albedo", good.view(), Format::float3));
        const bool accepted = c.noisy ? input.push_noisy_image(c.view, good.view(), c.format, c.space, c.scale)
                                      : input.push_feature_image(c.feature, c.view, c.format, c.space, c.scale);
        EXPECT_FALSE(accepted) << c.name;
        EXPECT_EQ(log.errors.size(), 1u) << c.name;
        EXPECT_TRUE(input.noisy_images().empty()) << c.name;
        EXPECT_EQ(input.feature("albedo")->input.data(), good.data()) << c.name;
        EXPECT_EQ(input.feature("normal"), nullptr) << c.name;
    }

    // init refuses an input without noisy image, of no pixels, or with unknown
    // options, and a refused init keeps the set-up that was there.
    const std::vector<float4> host(pixels, make_float4(0.3f, 0.3f, 0.3f, 1.0f));
    // The output starts at -1, a value the constant 0.3 image can't produce, so a run that wrote
    // anything shows up.
    Buffer<float4> beauty = upload(host), out = upload(std::vector<float4>(pixels, make_float4(-1.0f)));
    Stream stream = cpu().create_stream();
    auto denoiser = ext().create(stream);
    {
        LogCapture log;
        // execute before a successful init has to fail with one message and leave the output
        // alone.
        EXPECT_FALSE(denoiser->execute(false));
        EXPECT_EQ(log.errors.size(), 1u);
        EXPECT_EQ(download(out)[0].x, -1.0f); // nothing ran
    }
    DenoiserExt::DenoiserInput ok{size, size};
    ASSERT_TRUE(ok.push_noisy_image(beauty.view(), out.view(), Format::float3));
    ASSERT_TRUE(denoiser->init(ok));
    // The last two are copies of the accepted input with one option spoiled afterwards, so the
    // refusal can only come from that option.
    DenoiserExt::DenoiserInput no_noisy{size, size}, no_pixels{0, 0}, bad_quality = ok, bad_prefilter = ok;
    bad_quality.filter_quality = Quality{9};
    bad_prefilter.prefilter_mode = Prefilter{5};
    for (const DenoiserExt::DenoiserInput *bad : {&no_noisy, &no_pixels, &bad_quality, &bad_prefilter}) {
        LogCapture log;
        EXPECT_FALSE(denoiser->init(*bad));
        EXPECT_EQ(log.errors.size(), 1u);
    }
    EXPECT_TRUE(denoiser->initialized());
    ASSERT_TRUE(denoiser->execute(false));
    // The denoiser still works from the input accepted before the four refusals: the constant 0.3
    // replaces the -1 in the output.
    EXPECT_NEAR(download(out)[0].x, 0.3f, 1e-6f);
    denoiser->release();
    EXPECT_FALSE(denoiser->initialized());
}
