/*
 * Turns one uber record and a hit into a filled surface closure. The record's constants are
 * written first, then a Ptex lookup may replace the base colour, and last the bound texture slots
 * overwrite their members, so the order of these steps decides which value survives. The functions
 * keep no state: buffers, resource and hit come in as arguments, and a missing binding, tile or
 * index falls back to an earlier value.
 */
#include "Integrator/Internal/MaterialHandler/UberMaterialClosure.h"

#include "Internal/Utility/ColorTransform.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/PtexAtlas.h"
#include "Internal/Utility/ShadingMath.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/ShaderGraph/PrimvarAccessNode.h"

#include <algorithm>
#include <cmath>

namespace orvane {

using compute::float2;
using compute::float3;
using compute::float4;
using compute::uint2;

namespace {

float3 Saturate(const float3 &c) { return compute::clamp(c, 0.0f, 1.0f); }

// Reads nothing itself; it tells whether the given byte range lies inside a buffer that has data.
// Callers must test it before each read.
bool ReadByteBuffer(const compute::ByteBufferView &buffer, size_t offset, size_t bytes) {
    return buffer.data() != nullptr && offset + bytes <= buffer.size();
}

// The Ptex base color (before the sRGB decoding): face id and face
// coordinates from the mesh's primvars when the material binds them for the
// hit's instance, else the triangle index and the barycentrics.
float3 PtexBaseColor(const DeviceResource &resource, const UberMaterialBuffers &buffers, const UberMaterialData &d,
                     const ShaderGlobals &sg) {
    uint32_t face = sg.primitiveIndex;
    float2 fuv = sg.barycentrics;
    const uint32_t fi = FindPrimvarBinding(buffers.faceIdBindings, d.ptexFaceIdBindingRange, sg.instanceIndex);
    const uint32_t ui = FindPrimvarBinding(buffers.uvBindings, d.ptexUVBindingRange, sg.instanceIndex);
    // Both bindings are required, because a face id and face coordinates describe a position only
    // together.
    if (fi != kUberNoBinding && ui != kUberNoBinding) {
        const compute::ByteBufferView F = PrimvarBuffer(&resource, fi), U = PrimvarBuffer(&resource, ui);
        // There is one 4-byte id per triangle and three 8-byte coordinates, one for each corner.
        // Triangle 5 has its id at byte 20 and its coordinates at bytes 120 to 143. The index is
        // widened before multiplying, so large meshes do not wrap at 32 bits.
        const size_t faceOffset = 4u * size_t{sg.primitiveIndex};
        const size_t uvOffset = 8u * (3u * size_t{sg.primitiveIndex});
        // Unbound or unreadable primvar data keeps the fallback face and coordinates.
        if (ReadByteBuffer(F, faceOffset, 4) && ReadByteBuffer(U, uvOffset, 24)) {
            face = F.read<uint32_t>(faceOffset);
            const float2 uv0 = U.read<float2>(uvOffset);
            const float2 uv1 = U.read<float2>(uvOffset + 8);
            const float2 uv2 = U.read<float2>(uvOffset + 16);
            const float b1 = sg.barycentrics.x, b2 = sg.barycentrics.y;
            // The first corner takes the remaining weight: barycentrics (0.25, 0.5) weigh the
            // corners 0.25, 0.25 and 0.5.
            fuv = ((1.0f - b1) - b2) * uv0 + b1 * uv1 + b2 * uv2;
        }
    }
    const compute::BindlessArrayView textures =
        resource.textures.textureBindless ? resource.textures.textureBindless->view() : compute::BindlessArrayView{};
    return SamplePtexAtlas(d.base_color, textures, d.ptexBaseColorIdx, face, fuv, sg.coneWidth).xyz();
}

} // namespace

float4 SampleUberTexture(compute::BindlessArrayView array, int slot, float2 uv, TextureOrigin origin) {
    // The sign test must come first, since a negative slot cast to size_t would become a huge
    // index.
    if (slot < 0 || !array.has_tex2d(static_cast<size_t>(slot))) return float4{0.0f};
    // Taking the fraction also maps a UDIM coordinate into its own tile: with a lower-left origin,
    // uv (2.3, 1.6) samples at (0.3, 0.6).
    return array.tex2d(static_cast<size_t>(slot)).sample(compute::fract(TextureImageCoordinate(uv, origin)), 0.0f);
}

float3 ApplyNormalMap(const float3 &N, const float3 &T, const float3 &Ng, const float3 &dir, const float3 &texel,
                      float strength) {
    kernel_math::Onb frame;
    frame.Construct(N, T);
    // Maps the stored range [0, 1] to [-1, 1], so the flat texel (0.5, 0.5, 1) becomes (0, 0, 1).
    float3 t = texel * 2.0f - 1.0f;
    ApplyNormalIntensity(t, strength);
    t.x = -t.x;
    const float3 n = frame.GetInverseTransform(t);
    // dir runs along the ray towards the surface, so it is negated to point at the viewer.
    return CorrectNormalBias(Ng, -dir, n);
}

// Ranges are half-open and may overlap. With [0, 4) bound to 7 followed by [2, 3) bound to 9,
// instance 2 gives 9 and instance 3 gives 7. A count of 0 skips the loop and returns
// kUberNoBinding.
uint32_t FindPrimvarBinding(compute::BufferView<UberPrimvarBinding> buffer, uint2 range, uint32_t instance) {
    uint32_t found = kUberNoBinding;
    // The last matching record wins; records past the buffer end are not read.
    for (uint32_t i = 0; i < range.y; ++i) {
        const size_t at = size_t{range.x} + i;
        if (at >= buffer.size()) break;
        const UberPrimvarBinding &b = buffer.data()[at];
        if (instance >= b.instanceStart && instance < b.instanceEnd) found = b.bindlessIdx;
    }
    return found;
}

bool FillClosureWithUberData(const DeviceResource *resource, const UberMaterialBuffers &buffers, uint32_t tag,
                             const ShaderGlobals &sg, SurfaceClosure *closure) {
    // All refusals happen before the first write, which is what keeps the closure untouched on
    // false.
    if (!closure || tag >= buffers.materials.size() || !buffers.materials.data()) return false;
    const UberMaterialData &d = buffers.materials.data()[tag];
    SurfaceClosure &c = *closure;
    c.normal = sg.normal;
    c.emission = d.emission * d.emission_color;
    c.backFacing = sg.backFacing;
    c.baseColor = Saturate(d.base_color);
    c.subsurfaceColor = Saturate(d.subsurface_color);
    c.specularColor = Saturate(d.specular_color);
    c.transmissionColor = Saturate(d.transmission_color);
    // Three scalars share this vector; texture slot 3 later replaces x alone and must leave the
    // other two.
    c.metalnessTransmissionSheen = float3{d.metalness, d.transmission, d.sheen};
    c.specularBaseSubsurface = float3{d.specular, d.base, d.subsurface};
    c.coat = d.coat;
    c.diffuseRoughness = d.diffuse_roughness;
    c.coatRoughness = d.coat_roughness;
    c.specularRoughness = d.specular_roughness;
    c.specularIOR = d.specular_IOR;
    c.transmissionDepth = d.transmission_depth;
    c.transmissionScatter = d.transmission_scatter; // the specular lobe's edge tint
    c.extraRoughness = d.extra_roughness;
    c.dispersion = d.dispersion;
    c.solid = d.thin_walled == 0;
    c.specularSchlick = d.specular_schlick != 0;
    c.specularAnisotropy = d.specular_anisotropy;
    c.specularRotation = d.specular_rotation;
    c.subsurfaceRadius = d.subsurface_radius * d.subsurface_scale;
    c.subsurfaceAnisotropy = d.subsurface_anisotropy;
    c.sheenColor = d.sheen_color;
    c.sheenRoughness = d.sheen_roughness;

    // The constants alone make a complete result, so a missing resource still counts as success.
    if (!resource) return true;
    if (d.ptexBaseColorIdx >= 0) c.baseColor = TransformColorSRGBToLinear(PtexBaseColor(*resource, buffers, d, sg));

    const compute::BindlessArrayView textures =
        resource->textures.textureBindless ? resource->textures.textureBindless->view() : compute::BindlessArrayView{};
    for (int k = 0; k < kUberTextureSlots; ++k) {
        const compute::int2 e = d.textureIdx[k];
        if (!(e.x >= 0 && e.y >= 0)) continue;
        // The low eight bits hold the slot number and the bits above them the flags: 770 is slot 2
        // with both flags set.
        const int slot = e.x & 255;
        int index = e.y;
        if ((e.x & kUberUdimFlag) != 0) {
            const int tu = UdimTileCoordinate(sg.uv.x, kUdimColumns);
            const int tv = UdimTileCoordinate(sg.uv.y, kUdimRows);
            // With a table start of 5 and tile coordinates (2, 1), the entry is 5 + 2 + 10 * 1 =
            // 17. An entry past the list counts as a tile that is not loaded.
            const size_t entry = static_cast<size_t>(e.y) + static_cast<size_t>(tu + kUdimColumns * tv);
            index = entry < buffers.textureIndices.size() ? buffers.textureIndices.data()[entry] : -1;
        }
        // Skipping keeps the value already in the closure; sampling would return zero and turn the
        // surface black or mirror-smooth.
        if (index < 0) continue;
        const TextureOrigin origin = (e.x & kUberTopRowFlag) != 0 ? TextureOrigin::topRow : TextureOrigin::lowerLeft;
        const float4 texel = SampleUberTexture(textures, index, sg.uv, origin);
        // Colour is decoded from sRGB, while the other slots use the texel as stored, and the
        // scalar ones take its first channel.
        switch (slot) {
        case 0: c.baseColor = TransformColorSRGBToLinear(texel.xyz()); break;
        // Starts from the hit's shading normal and replaces the normal written above.
        case 1: c.normal = ApplyNormalMap(sg.normal, sg.tangent, sg.geometricNormal, sg.rayDirection, texel.xyz(), 1.0f); break;
        case 2: c.specularRoughness = texel.x; break;
        case 3: c.metalnessTransmissionSheen.x = texel.x; break;
        default: break;
        }
    }
    return true;
}

} // namespace orvane
