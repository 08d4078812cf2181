#pragma once
// Light from outside the scene geometry: the miss step that ends a path whose
// last trace hit nothing, and the background pass that fills "background"
// behind pixels whose path never became opaque.

namespace orvane {

struct PathContext;
struct PathState;

// Adds the light the escaping ray reaches (nothing after a subsurface exit or
// a volume scatter, where the pdf of the direction is 0, and nothing behind
// the splats of a camera ray) and, with the denoiser on, the directly seen
// miss to "albedo". The path then ends.
void ShadeMiss(const PathContext &context, PathState &state);

// "background" += the lights along the ray as the path left it, unweighted
// by the path; nothing when the AOV is not registered.
void WriteBackground(const PathContext &context, PathState &state);

} // namespace orvane
