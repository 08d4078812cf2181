// The level of detail at which camera rays read textures, seen in renders: a
// quad whose emission is an image texture, seen head-on by a pinhole camera,
// one bounce. The level follows the pixel's footprint in texels whatever the
// scene's units are: a texture whose every mip level holds its own number
// renders the level itself, and a checker stays sharp where its cells span
// pixels and reads as its mean, without noise, where pixels span cells.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"

#include "Scene/Textures/Texture.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

constexpr uint32_t kImage = 16; // pixels on a side
constexpr float kFilm = 0.5f;   // film size at focal length 1

// A float RGBA texture with its whole level chain; texel (i, j) of level k is
// value(k, i, j) in every channel.
std::unique_ptr<Texture> MakeChain(const std::string &name, uint32_t side,
                                   const std::function<float(uint32_t, uint32_t, uint32_t)> &value) {
    std::vector<float> texels;
    uint32_t levels = 0;
    for (uint32_t s = side, k = 0; s >= 1u; s >>= 1u, ++k) {
        for (uint32_t j = 0; j < s; ++j)
            for (uint32_t i = 0; i < s; ++i) texels.insert(texels.end(), 4, value(k, i, j));
        levels = k;
    }
    return Texture::CreateFromData(name, texels.data(), texels.size() * sizeof(float), side, side, levels,
                                   TEXTURE_TYPE_RGBA32F, true);
}

// A render core with one quad |x|, |y| <= half at z = 0 facing +z, its uvs
// running from 0 to 1 across it, glowing with `texture` (tiled `tiling`
// times); the camera looks down at it from z = distance. The camera's
// clipping planes, where its rays start, are lengths of the scene too:
// `scale` multiplies them.
struct TexturedQuad {
    MegaKernelRender render;

    TexturedQuad(std::unique_ptr<Texture> texture, float half, float distance, float tiling, float scale) {
        render.Settings().depth = 1;
        const std::string path = texture->path;
        {
            auto guard = render.GetScene().BeginEditing();
            render.GetScene().AddTexture(std::shared_ptr<Texture>{std::move(texture)}, Scene::TEXTURE_PURPOSE_SURFACE);
        }
        std::shared_ptr<GraphMaterial> material = GraphMaterial::Create("glow");
        GraphNode *surface = material->CreateNode("standard_surface", "surface").get();
        GraphNode *image = material->CreateNode("tex2d", "image").get();
        EXPECT_TRUE(surface && image);
        if (!surface || !image) return;
        surface->SetValue("base", 0.0f, false);
        surface->SetValue("emission", 1.0f, false);
        image->SetValue("texture", path, false);
        image->SetValue("tiling", float2{tiling, tiling}, false);
        material->ConnectNodes("surface", "emission_color", "image", "out");
        material->SetRoot("surface");
        {
            auto guard = render.GetScene().BeginEditing();
            render.GetScene().AddMaterial(std::move(material));
        }
        render.AddUvSquare("quad", half, "glow");
        render.SetCamera(float3{0.0f, 0.0f, distance}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, kFilm);
        render.SceneCamera().clippingPlanes = render.SceneCamera().clippingPlanes * scale;
    }

    std::vector<float4> Image(uint32_t spp) {
        if (!render.Render(kImage, kImage, spp)) return {};
        return render.Download("beauty");
    }
};

// The scene at scale 1 spans a unit of length; others multiply every length.
const float kScales[] = {0.01f, 1.0f, 1000.0f};

// Level k of the texture holds k: the image shows the level each pixel was
// read at, which must be log2 of the pixel's footprint in texels (the cone of
// one pixel at the hit distance, over the quad's texels per unit length),
// the same at every scale.
TEST(TextureFootprintRender, TheLevelIsThePixelFootprintInTexelsAtEveryScale) {
    constexpr uint32_t kSide = 256;
    constexpr float kHalf = 0.6f, kDistance = 2.0f;
    std::vector<std::vector<float4>> images;
    for (float scale : kScales) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        TexturedQuad quad{MakeChain("levels.exr", kSide, [](uint32_t k, uint32_t, uint32_t) { return float(k); }),
                          kHalf * scale, kDistance * scale, 1.0f, scale};
        const std::vector<float4> image = quad.Image(4);
        ASSERT_EQ(image.size(), size_t{kImage} * kImage);
        for (uint32_t y = 0; y < kImage; ++y)
            for (uint32_t x = 0; x < kImage; ++x) {
                // The pixel centre's ray: its length to the plane grows the cone.
                const float fx = (static_cast<float>(x) + 0.5f) / kImage * kFilm - 0.5f * kFilm;
                const float fy = (static_cast<float>(y) + 0.5f) / kImage * kFilm - 0.5f * kFilm;
                const float t = kDistance * std::sqrt(1.0f + fx * fx + fy * fy);
                const float texels = (kFilm / kImage) * t * kSide / (2.0f * kHalf);
                EXPECT_NEAR(image[y * kImage + x].x, std::log2(texels), 0.02f) << "pixel " << x << ", " << y;
            }
        images.push_back(image);
    }
    // And so the renders agree with one another, within the level's change
    // across one pixel (about 0.01 at the corners), over which each render's
    // few samples fall at places of their own; a scale of 100 between two
    // renders read by world units would part them by 6.6 levels.
    for (size_t s = 1; s < images.size(); ++s)
        for (size_t i = 0; i < images[0].size(); ++i)
            ASSERT_NEAR(images[s][i].x, images[0][i].x, 0.015f) << "scale " << kScales[s] << ", pixel " << i;
}

// A checker of 8-texel cells on a 64-texel texture tiled 8 times (512 texels
// across the quad), its levels the box-filtered averages: the cells stay
// sharp where one spans 4 pixels (2 texels a pixel), and where 3.5 of them
// fall in a pixel (28 texels a pixel) every read is their mean, so the image
// is flat grey with no sampling noise left.
TEST(TextureFootprintRender, ACheckerIsNeitherBlurredNorAliasedAtAnyDistance) {
    constexpr uint32_t kSide = 64, kCell = 8;
    const auto checker = [](uint32_t k, uint32_t i, uint32_t j) {
        const uint32_t step = 1u << k; // texels of level 0 per texel of level k
        if (step > kCell) return 0.5f;
        return static_cast<float>(((i * step / kCell) + (j * step / kCell)) % 2u);
    };
    constexpr float kHalf = 0.5f, kTiling = 8.0f;
    const float texelsPerLength = kSide * kTiling / (2.0f * kHalf);
    for (float scale : kScales) {
        for (const float texelsPerPixel : {2.0f, 28.0f}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", " << texelsPerPixel << " texels a pixel");
            const float distance = texelsPerPixel / texelsPerLength / (kFilm / kImage);
            TexturedQuad quad{MakeChain("checker.exr", kSide, checker), kHalf * scale, distance * scale, kTiling,
                              scale};
            const std::vector<float4> image = quad.Image(8);
            ASSERT_EQ(image.size(), size_t{kImage} * kImage);
            double contrast = 0.0, worst = 0.0;
            for (const float4 &p : image) {
                contrast += std::abs(2.0 * p.x - 1.0);
                worst = std::max(worst, std::abs(static_cast<double>(p.x) - 0.5));
            }
            contrast /= static_cast<double>(image.size());
            if (texelsPerPixel < kCell) {
                // Read at the finest level the mean |2c - 1| is about 0.75 (a
                // quarter of the pixels straddle an edge); blurred over two
                // cells it falls to 0.
                EXPECT_GT(contrast, 0.5) << "blurred";
            } else {
                // Read at the finest level, pixels keep a share of their
                // samples' 0 or 1 and stray from 0.5 by tenths.
                EXPECT_LT(worst, 0.01) << "aliased";
            }
        }
    }
}

} // namespace
} // namespace orvane::test
