#pragma once
// Builds a sample scene from its neutral JSON description (camera, lambert
// and metal materials, rect and distant lights, a dome, quads) through the
// public Scene API: the Cornell box, and every scene of the same format (the
// many-light rooms, the sunlit courtyard).
//
// What the description becomes:
// - every quad a mesh of one four-corner face named like the quad, bound to
//   its material; corners are listed counter-clockwise around the visible
//   side, so the meshes are right-handed (leftHanded = false); a quad's
//   optional "caustic_caster" and "caustic_receiver" (true or false, false
//   when absent) set the mesh's GEOMETRY_FLAG_CAUSTIC_CASTER and _RECEIVER
//   flags, which the separable integrator's photons read;
// - every material of type "lambert" (or of no type) a "lambert" graph of
//   the given color with diffuse weight 1: a pure diffuse reflector of
//   exactly that reflectance; a "metal" a "standard_surface" of metalness 1
//   with base_color as its colour and "roughness" as its specular roughness
//   (a GGX conductor);
// - the light ("light", its four corners as "quad") a one-sided RECT light
//   at the quad's centre facing `facing`, with the quad's edge lengths as
//   size; every entry of "rect_lights" (name, center, facing, up, width,
//   height, radiance, camera_visible: true when absent) one the same way;
//   color = radiance, intensity 1, so its emitted radiance is exactly the
//   given RGB; camera_visible false hides the lamp from camera rays;
// - every entry of "distant_lights" (name, direction towards the light,
//   angle_degrees: 0.53 when absent, irradiance) a DIRECTIONAL light
//   travelling against that direction, a disc of that angular diameter
//   (0 is a delta light) whose colour is the irradiance, intensity 1: a
//   white lambert surface facing it reads irradiance / pi; camera rays do not
//   see it;
// - the "dome" (radiance) a constant DOME light of that radiance, intensity
//   1, seen by camera rays; it is named "dome";
// - a description needs at least one light of any of these kinds (the
//   "rect_lights" list may be empty or absent); "quads" and "materials" may
//   be empty or absent: a scene of lights alone (a dome, say) renders what
//   camera rays see of them;
// - the camera a pinhole at `position` looking at `look_at`, right-handed:
//   right = forward x up; the film gate gives the vertical field of view.
//
// Anything the renderer could not reproduce faithfully (a two-sided light, a
// light that is not a rectangle, a negative radiance or irradiance, a
// distant light's angle outside [0, 180] degrees, a reflectance outside
// [0, 1], a quad that names an unknown material, a material type other than
// lambert and metal, a number that does not fit the float it becomes:
// beyond the float range, or so small that it would become 0, and so also a
// lamp edge or a film size computed beyond that range) is refused with
// CornellBoxError naming the field. The "render" and
// "regions" blocks are for the renderers' command lines and the comparison
// scripts; the scene file does not hold them.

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

// Builds a scene from the JSON file (named after the file: cornell_box.json
// gives "cornell_box") and writes it as a scene file at `kssPath`, through a temporary file that replaces the target only once
// the whole file was written.
void WriteCornellBoxScene(const std::string &jsonPath, const std::string &kssPath);

} // namespace examples
} // namespace orvane
