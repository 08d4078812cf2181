#pragma once
// The nodes of a light's graph in front of its root's "emission", each
// feeding the next: the light's texture (a dome's sky, the face of a rect
// light), its shaping (UsdLux's cone and focus) and its IES profile. The
// light's colour enters at the first and the others multiply what reaches
// them, so the light emits colour x texel x shaping x profile. A part the
// light no longer has leaves the chain (a texture or profile node keeps no
// file, so nothing loads it): a light that loses all of them emits its
// plain colour again. Writes are unforced.

#include <orvane/compute/Vector.h>

#include <optional>
#include <string>

namespace orvane {
class Light;
}

struct HdKsLightTexture {
    std::string file;  // as the core resolves it; empty for none
    std::string space; // the core's colour-space name; empty leaves it to the core
    // A rect light's face: USD puts the image's first texel at the light's
    // (+X, +Y) corner, so the image's u runs against the light's X.
    bool mirrorU = false;
    // A dome's longitude goes round; everything else ends at the image's edge.
    bool wrapU = false;
};

// UsdLux's cone (degrees off the axis, 180 or more for none), its soft edge,
// and the focus with its tint.
struct HdKsLightShaping {
    float cone = 180.0f;
    float softness = 0.0f;
    float focus = 0.0f;
    orvane::compute::float3 focusTint{0.0f, 0.0f, 0.0f};
};

struct HdKsLightProfile {
    std::string file; // the IES file; empty for none
    float angleScale = 0.0f;
};

void BuildLightEmission(orvane::Light &light, const orvane::compute::float3 &color, const HdKsLightTexture &texture,
                        const std::optional<HdKsLightShaping> &shaping, const HdKsLightProfile &profile);
