#pragma once
// Builds the Cornell box sample scene from its JSON description (camera,
// diffuse materials, one rect light, quads) through the public Scene API.
//
// What the description becomes:
// - every quad a mesh of one four-corner face named like the quad, bound to
//   its material; corners are listed counter-clockwise around the visible
//   side, so the meshes are right-handed (leftHanded = false); a quad's
//   optional "caustic_caster" and "caustic_receiver" (true or false, false
//   when absent) set the mesh's GEOMETRY_FLAG_CAUSTIC_CASTER and _RECEIVER
//   flags, which the separable integrator's photons read;
// - every material a "lambert" graph of the given color with diffuse
//   weight 1: a pure diffuse reflector of exactly that reflectance;
// - the light a one-sided RECT light at the quad's centre facing `facing`,
//   with the quad's edge lengths as size, color = radiance, intensity 1,
//   so its emitted radiance is exactly the given RGB;
// - the camera a pinhole at `position` looking at `look_at`, right-handed:
//   right = forward x up; the film gate gives the vertical field of view.
//
// Anything the renderer could not reproduce faithfully (a two-sided light, a
// light that is not a rectangle, a reflectance outside [0, 1], a quad that
// names an unknown material) is refused with CornellBoxError naming the field.

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace orvane {

class Scene;

namespace examples {

class CornellBoxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The focal length written into the camera; only the ratio of film gate to
// focal length matters to a pinhole camera.
inline constexpr float kCornellFocalLength = 50.0f;

// Adds the description's meshes, materials, light and camera to `scene`.
// Everything is checked before the scene is touched.
void BuildCornellBox(const nlohmann::json &description, Scene &scene);

// Reads the JSON file (CornellBoxError when it is missing or not JSON).
nlohmann::json ReadCornellBoxDescription(const std::string &path);

// Builds a scene from the JSON file and writes it as a scene file at
// `kssPath`, through a temporary file that replaces the target only once
// the whole file was written.
void WriteCornellBoxScene(const std::string &jsonPath, const std::string &kssPath);

} // namespace examples
} // namespace orvane
