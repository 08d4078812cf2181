// The Cornell box generator: the scene file it writes loads back with the
// described meshes, diffuse materials, one-sided rect light and camera, and
// descriptions it cannot reproduce faithfully are refused.
#include "CornellBoxScene.h"

#include "Scene/Camera.h"
#include "Scene/Files/DataStream.h"
#include "Scene/Geometry.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/Files/SceneDescription.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <pixkit/TemporaryFile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane::examples {
namespace {

using nlohmann::json;

// Reads the first three elements of a JSON array. The file's doubles narrow to float here, so the
// zero-tolerance checks below pass only when the scene holds the very float this narrowing gives.
compute::float3 Float3Of(const json &v) { return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()}; }

// Compares component by component without stopping the test, so one bad vector reports up to three
// failures. A tolerance of 0 demands equality.
void ExpectNear3(compute::float3 a, compute::float3 b, float tolerance, const std::string &what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Checks `scene` against the description, as a renderer would read it.
void ExpectSceneMatches(Scene &scene, const json &d) {
    std::vector<const Mesh *> meshes;
    scene.GetAllMeshes(meshes);
    // Names are looked up one by one below, so a mesh the description does not have would show
    // only in this count. Like every ASSERT in this helper, a failure returns from the helper
    // alone, and the calling test goes on.
    ASSERT_EQ(meshes.size(), d["quads"].size());
    for (const json &q : d["quads"]) {
        const std::string name = q["name"].get<std::string>();
        // Looked up by name, so the order in which the scene lists its meshes does not matter.
        const std::shared_ptr<Mesh> mesh = scene.GetMesh(name);
        ASSERT_TRUE(mesh) << name;
        EXPECT_EQ(mesh->materialId, q["material"].get<std::string>()) << name;
        ASSERT_EQ(mesh->vertices.size(), 4u) << name;
        for (size_t i = 0; i < 4; ++i) ExpectNear3(mesh->vertices[i], Float3Of(q["v"][i]), 0.0f, name);
        EXPECT_EQ(mesh->faceVertexCounts, std::vector<uint32_t>{4u}) << name;
        EXPECT_EQ(mesh->faceVertexIndices, (std::vector<uint32_t>{0u, 1u, 2u, 3u})) << name;
        // Right-handed corners: the front of every wall faces the inside of the
        // box (the device build takes the normal from the winding).
        EXPECT_FALSE(mesh->leftHanded) << name;
        // The first three corners give the winding's normal: corners (0,0,0), (0,0,1), (1,0,1)
        // have e1 = (0,0,1) and e2 = (1,0,1), whose cross product is (0,1,0). Only the sign of its
        // dot products is used, so it is not normalised.
        const compute::float3 e1 = mesh->vertices[1] - mesh->vertices[0];
        const compute::float3 e2 = mesh->vertices[2] - mesh->vertices[0];
        // Walls face the box's centre; the blocks' faces point away from their
        // block's centre.
        const compute::float3 normal = compute::cross(e1, e2);
        // rfind from position 0 is a prefix test: the quad's name alone decides which centre its
        // face is held against. A block face under another name would be checked as a wall, in the
        // opposite sense.
        if (name.rfind("short", 0) == 0) {
            EXPECT_GT(compute::dot(normal, mesh->vertices[0] - compute::float3{185.5f, 82.5f, 169.0f}), 0.0f) << name;
        } else if (name.rfind("tall", 0) == 0) {
            EXPECT_GT(compute::dot(normal, mesh->vertices[0] - compute::float3{368.5f, 165.0f, 351.2f}), 0.0f) << name;
        } else {
            // The difference runs from the corner to the centre here, the reverse of the two block
            // cases, because a wall's front looks inwards.
            EXPECT_GT(compute::dot(normal, compute::float3{278.0f, 274.4f, 279.6f} - mesh->vertices[0]), 0.0f) << name;
        }
    }

    for (const auto &[name, m] : d["materials"].items()) {
        // The cast gives null both for a name the scene lacks and for a material of another class,
        // so the one assertion below covers both.
        const auto *material = dynamic_cast<const GraphMaterial *>(scene.GetMaterial(name));
        ASSERT_TRUE(material) << name;
        const auto &root = material->RootNode();
        ASSERT_TRUE(root) << name;
        const auto *shader = dynamic_cast<const ShaderNode *>(root.get());
        ASSERT_TRUE(shader) << name;
        EXPECT_EQ(shader->TypeToken(), "lambert") << name;
        const auto &inputs = root->Inputs();
        // Inputs are read with at(), which throws when the shader has no input of that name, so a
        // renamed input fails the test instead of comparing a default.
        ExpectNear3(inputs.at("color").vectorValue.xyz(), Float3Of(m["base_color"]), 0.0f, name);
        EXPECT_EQ(inputs.at("diffuse_weight").floatValue, 1.0f) << name;
        ExpectNear3(inputs.at("transmission_color").vectorValue.xyz(), compute::float3{0.0f, 0.0f, 0.0f}, 0.0f, name);
    }

    std::vector<std::shared_ptr<const Light>> lights;
    scene.GetAllLights(lights);
    ASSERT_EQ(lights.size(), 1u);
    const Light &light = *lights.front();
    EXPECT_EQ(light.type, Light::RECT);
    // Emitted radiance = intensity x color: exactly the described RGB.
    EXPECT_EQ(light.intensity, 1.0f);
    EXPECT_EQ(light.temperature, 0.0f);
    ExpectNear3(light.color.xyz(), Float3Of(d["light"]["radiance"]), 0.0f, "radiance");
    ExpectNear3(light.multipliers.xyz(), compute::float3{1.0f, 1.0f, 1.0f}, 0.0f, "multipliers");
    EXPECT_FALSE(light.spot);
    EXPECT_TRUE(light.iesFile.empty());
    ExpectNear3(light.dir, Float3Of(d["light"]["facing"]), 0.0f, "facing");
    // The centre is written out as numbers instead of being worked out from the quad again, so a
    // mistake in the builder's averaging cannot cancel itself here. The corner checks below
    // measure from this point.
    ExpectNear3(light.position, compute::float3{278.0f, 548.7f, 279.5f}, 1e-3f, "centre");
    // Width along X = cross(dir, up), height along up: the rectangle's corners
    // are the described ones.
    const compute::float3 x = compute::cross(light.dir, light.up);
    for (const json &corner : d["light"]["quad"]) {
        const compute::float3 offset = Float3Of(corner) - light.position;
        // The absolute value folds the corners on both sides of the centre together, so the order
        // in which the description lists them does not matter. Sides of 130 and 105 put each
        // corner 65 and 52.5 away along the two axes.
        EXPECT_NEAR(std::abs(compute::dot(offset, x)), 0.5f * light.size.x, 1e-3f);
        EXPECT_NEAR(std::abs(compute::dot(offset, light.up)), 0.5f * light.size.y, 1e-3f);
        // Along the facing direction the offset itself must vanish: the corners lie in the light's
        // plane.
        EXPECT_NEAR(compute::dot(offset, light.dir), 0.0f, 1e-3f);
    }
    // The product, 13650, is the same whichever side the light's up vector makes the height, so
    // this pins the size without fixing that choice.
    EXPECT_NEAR(light.size.x * light.size.y, 130.0f * 105.0f, 1e-2f);

    const Camera *camera = scene.GetCamera("camera");
    ASSERT_TRUE(camera);
    ExpectNear3(camera->position[0], Float3Of(d["camera"]["position"]), 0.0f, "camera position");
    ExpectNear3(camera->forward[0], compute::float3{0.0f, 0.0f, 1.0f}, 1e-6f, "camera forward");
    // With forward (0,0,1) this up gives cross(forward, up) = (-1,0,0), the right vector checked
    // next.
    ExpectNear3(camera->up[0], compute::float3{0.0f, 1.0f, 0.0f}, 1e-6f, "camera up");
    // Right-handed with y up, looking down +z: the viewer's right is -x, so
    // the red wall (x = 550) is on the left.
    ExpectNear3(camera->right[0], compute::float3{-1.0f, 0.0f, 0.0f}, 1e-6f, "camera right");
    // Only the ratio of aperture height to focal length matters: a height of twice the focal
    // length gives 2 atan(1), that is 90 degrees.
    const double fov = 2.0 * std::atan(0.5 * camera->apertureSize.y / camera->focalLength) * 180.0 / M_PI;
    EXPECT_NEAR(fov, d["camera"]["vertical_fov_degrees"].get<double>(), 1e-4);
    // A square aperture makes the horizontal field of view equal to the vertical one, the only one
    // the description gives.
    EXPECT_FLOAT_EQ(camera->apertureSize.x, camera->apertureSize.y);
    EXPECT_EQ(camera->depthOfField, 0u);
}

// The scene built from `d`, written to a scene file in memory and read back.
std::unique_ptr<Scene> RoundTrip(const json &d) {
    Scene scene{"cornell_box", true};
    // A description the builder refuses throws from here, before anything is serialised, and ends
    // the calling test with a failure.
    BuildCornellBox(d, scene);
    std::vector<uint8_t> bytes;
    // The writing stream has to fill this very vector, because a second stream over it does the
    // reading, starting afresh instead of where the writing stopped.
    SceneDescription::SerializeScene(&scene, std::make_shared<MemoryDataStream>(bytes));
    // The returned scene is owned from here on. It may be null, which is why callers assert the
    // result before using it.
    return std::unique_ptr<Scene>{SceneDescription::DeserializeScene("loaded", std::make_shared<MemoryDataStream>(bytes))};
}

TEST(CornellBoxScene, RoundTripsThroughASceneFile) {
    const json d = ReadCornellBoxDescription(ORVANE_CORNELL_JSON);
    std::unique_ptr<Scene> loaded = RoundTrip(d);
    ASSERT_TRUE(loaded);
    ExpectSceneMatches(*loaded, d);
}

// The file the build generated is the one the README's command renders.
TEST(CornellBoxScene, TheBuildsSceneFileHoldsTheDescription) {
    // The description is read anew for the comparison, so a scene file generated from different
    // values fails here even when the builder itself is right.
    std::unique_ptr<Scene> loaded{SceneDescription::LoadScene(ORVANE_CORNELL_KSS, "cornell_box")};
    ASSERT_TRUE(loaded);
    ExpectSceneMatches(*loaded, ReadCornellBoxDescription(ORVANE_CORNELL_JSON));
}

// A quad's caustic fields reach its mesh's flags and stay through the scene
// file; quads without them have neither flag.
TEST(CornellBoxScene, CausticFlagsOfAQuadReachItsMesh) {
    json d = ReadCornellBoxDescription(ORVANE_CORNELL_JSON);
    // Quad 0 gets one flag and quad 5 the other, so swapped flags would show. The explicit false
    // on quad 5 must act like a field left out.
    d["quads"][0]["caustic_receiver"] = true;
    d["quads"][5]["caustic_caster"] = true;
    d["quads"][5]["caustic_receiver"] = false;
    std::unique_ptr<Scene> loaded = RoundTrip(d);
    ASSERT_TRUE(loaded);
    // The mask keeps the two caustic bits alone, so other geometry flags a mesh may carry do not
    // disturb the comparison.
    constexpr uint32_t kCaustic = GEOMETRY_FLAG_CAUSTIC_CASTER | GEOMETRY_FLAG_CAUSTIC_RECEIVER;
    for (size_t i = 0; i < d["quads"].size(); ++i) {
        const std::string name = d["quads"][i]["name"].get<std::string>();
        // Quads other than 0 and 5 must have neither bit, which also shows that a flag does not
        // spread from one quad to its neighbours.
        const uint32_t expected = i == 0 ? GEOMETRY_FLAG_CAUSTIC_RECEIVER : i == 5 ? GEOMETRY_FLAG_CAUSTIC_CASTER : 0u;
        EXPECT_EQ(loaded->GetMesh(name)->GetFlags() & kCaustic, expected) << name;
    }
}

// A description spoilt in one field.
struct Spoilt {
    // The path that the error message must contain. It is matched as a substring, so "dome" is
    // also satisfied by a message about "dome.radiance"; the longer the path, the stricter the
    // case.
    const char *field;
    // Edits a copy of a good description in place, breaking what the field names.
    std::function<void(json &)> spoil;
};

// Every spoilt copy of `good` is refused with an error naming its field,
// and the scene it was built into stays empty.
void ExpectRefusals(const json &good, const std::vector<Spoilt> &cases) {
    for (const auto &c : cases) {
        // A fresh copy and a fresh scene for each case keep one case's damage out of the next.
        json d = good;
        c.spoil(d);
        Scene scene{"spoilt", true};
        try {
            BuildCornellBox(d, scene);
            // Reached only when the builder throws nothing. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << c.field << ": accepted";
        } catch (const CornellBoxError &e) {
            // Only CornellBoxError counts as a refusal. An exception of another type, such as one
            // of the JSON library's own, leaves this function and fails the test.
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
        // An error may concern a part that comes after valid quads, so the builder must not leave
        // meshes or lights behind when it throws.
        std::vector<const Mesh *> meshes;
        scene.GetAllMeshes(meshes);
        EXPECT_TRUE(meshes.empty()) << c.field;
        EXPECT_FALSE(scene.HasLight()) << c.field;
    }
}

TEST(CornellBoxScene, RefusesWhatItCannotReproduce) {
    // Some cases are geometric: a field of view of 180 degrees has a half angle of 90, whose
    // tangent is unbounded, and an up of (0,0,1) is parallel to the camera's forward, so their
    // cross product is zero. Others concern the JSON type: caustic_receiver is given as the number
    // 1, not a boolean.
    const json good = ReadCornellBoxDescription(ORVANE_CORNELL_JSON);
    ExpectRefusals(good, {
        {"light.two_sided", [](json &d) { d["light"]["two_sided"] = true; }},
        {"light.type", [](json &d) { d["light"]["type"] = "disk"; }},
        {"light.quad", [](json &d) { d["light"]["quad"][2][0] = 200.0; }},
        {"light.facing", [](json &d) { d["light"]["facing"] = {1, 0, 0}; }},
        {"light.radiance", [](json &d) { d["light"]["radiance"][1] = -1.0; }},
        {"materials.red.base_color", [](json &d) { d["materials"]["red"]["base_color"][0] = 1.5; }},
        {"quads[3].material", [](json &d) { d["quads"][3]["material"] = "blue"; }},
        {"quads[1].name", [](json &d) { d["quads"][1]["name"] = "floor"; }},
        {"quads[0].v", [](json &d) { d["quads"][0]["v"].erase(3); }},
        {"camera.vertical_fov_degrees", [](json &d) { d["camera"]["vertical_fov_degrees"] = 180; }},
        {"camera.up", [](json &d) { d["camera"]["up"] = {0, 0, 1}; }},
        {"camera.position", [](json &d) { d["camera"].erase("position"); }},
        {"quads[2].caustic_receiver", [](json &d) { d["quads"][2]["caustic_receiver"] = 1; }},
    });
}

// The Cornell description with its lamp replaced by two rect lights of the
// "rect_lights" form (one hidden from the camera) and a metal block face.
json RectLightRoom() {
    json d = ReadCornellBoxDescription(ORVANE_CORNELL_JSON);
    // With the lamp gone, "rect_lights" is the only light source left, and the refusal cases that
    // erase or empty it rely on that.
    d.erase("light");
    d["materials"]["steel"] = {{"type", "metal"}, {"base_color", {0.9, 0.8, 0.7}}, {"roughness", 0.25}};
    d["materials"]["white"]["type"] = "lambert";
    // Quad 5 is moved to the new material so that the round trip also covers a mesh that refers to
    // it.
    d["quads"][5]["material"] = "steel";
    // lamp_a leaves "camera_visible" out and lamp_b sets it to false, which covers the default and
    // the explicit value. Their up vectors differ, yet each is perpendicular to the facing
    // (0,-1,0).
    d["rect_lights"] = json::array(
        {{{"name", "lamp_a"}, {"center", {200.0, 548.0, 250.0}}, {"facing", {0, -1, 0}}, {"up", {0, 0, 1}},
          {"width", 60.0}, {"height", 40.0}, {"radiance", {5.0, 4.0, 3.0}}},
         {{"name", "lamp_b"}, {"center", {350.0, 548.0, 300.0}}, {"facing", {0, -1, 0}}, {"up", {1, 0, 0}},
          {"width", 30.0}, {"height", 50.0}, {"radiance", {1.0, 2.0, 3.0}}, {"camera_visible", false}}});
    return d;
}

TEST(CornellBoxScene, RectLightsAndMetalsOfTheSceneFormat) {
    const json d = RectLightRoom();
    std::unique_ptr<Scene> loaded = RoundTrip(d);
    ASSERT_TRUE(loaded);
    std::vector<std::shared_ptr<const Light>> lights;
    loaded->GetAllLights(lights);
    ASSERT_EQ(lights.size(), 2u);
    for (const json &l : d["rect_lights"]) {
        const std::string name = l["name"].get<std::string>();
        // Found by name, since the order in which the scene returns its lights is not relied on.
        const auto it = std::find_if(lights.begin(), lights.end(), [&](const auto &x) { return x->name == name; });
        ASSERT_NE(it, lights.end()) << name;
        const Light &light = **it;
        EXPECT_EQ(light.type, Light::RECT) << name;
        EXPECT_EQ(light.intensity, 1.0f) << name;
        ExpectNear3(light.color.xyz(), Float3Of(l["radiance"]), 0.0f, name);
        ExpectNear3(light.position, Float3Of(l["center"]), 0.0f, name);
        ExpectNear3(light.dir, Float3Of(l["facing"]), 0.0f, name);
        ExpectNear3(light.up, Float3Of(l["up"]), 0.0f, name);
        EXPECT_EQ(light.size.x, l["width"].get<float>()) << name;
        EXPECT_EQ(light.size.y, l["height"].get<float>()) << name;
        ExpectNear3(light.multipliers.xyz(), compute::float3{1.0f, 1.0f, 1.0f}, 0.0f, name);
        // Visibility sits in the fourth component, apart from the three colour multipliers, which
        // stay 1 for both lamps. lamp_a falls back to true and expects 1; lamp_b expects 0.
        EXPECT_EQ(light.multipliers.w, l.value("camera_visible", true) ? 1.0f : 0.0f) << name;
    }
    const auto *steel = dynamic_cast<const GraphMaterial *>(loaded->GetMaterial("steel"));
    ASSERT_TRUE(steel);
    const auto *shader = dynamic_cast<const ShaderNode *>(steel->RootNode().get());
    ASSERT_TRUE(shader);
    EXPECT_EQ(shader->TypeToken(), "standard_surface");
    const auto &inputs = steel->RootNode()->Inputs();
    // The metal's base colour passes through unchanged and its roughness becomes
    // "specular_roughness", while metalness and base are expected at 1, though the description
    // states neither.
    ExpectNear3(inputs.at("base_color").vectorValue.xyz(), compute::float3{0.9f, 0.8f, 0.7f}, 0.0f, "steel");
    EXPECT_EQ(inputs.at("metalness").floatValue, 1.0f);
    EXPECT_EQ(inputs.at("base").floatValue, 1.0f);
    EXPECT_EQ(inputs.at("specular_roughness").floatValue, 0.25f);
    EXPECT_EQ(loaded->GetMesh(d["quads"][5]["name"].get<std::string>())->materialId, "steel");
    const auto *white = dynamic_cast<const ShaderNode *>(
        dynamic_cast<const GraphMaterial *>(loaded->GetMaterial("white"))->RootNode().get());
    // Naming the type "lambert" outright must give the same shader that ExpectSceneMatches
    // requires of the plain description's materials.
    EXPECT_EQ(white->TypeToken(), "lambert");
}

TEST(CornellBoxScene, RefusesBrokenRectLightsAndMaterials) {
    // The up of (0, 1, 0.5) is refused because its dot product with the facing (0,-1,0) is -1, not
    // 0. The metal has no default roughness, so leaving it out is an error, as is a value of 2.
    const json good = RectLightRoom();
    ExpectRefusals(good, {
        {"rect_lights", [](json &d) { d.erase("rect_lights"); }},
        {"rect_lights", [](json &d) { d["rect_lights"] = json::array(); }},
        {"rect_lights[1].up", [](json &d) { d["rect_lights"][1]["up"] = {0, 1, 0.5}; }},
        {"rect_lights[0].width", [](json &d) { d["rect_lights"][0]["width"] = -1.0; }},
        {"rect_lights[1].height", [](json &d) { d["rect_lights"][1].erase("height"); }},
        {"rect_lights[0].radiance", [](json &d) { d["rect_lights"][0]["radiance"][2] = -0.5; }},
        {"rect_lights[1].name", [](json &d) { d["rect_lights"][1]["name"] = "lamp_a"; }},
        {"rect_lights[0].camera_visible", [](json &d) { d["rect_lights"][0]["camera_visible"] = 1; }},
        {"rect_lights[0].center", [](json &d) { d["rect_lights"][0]["center"] = {1, 2}; }},
        {"materials.steel.type", [](json &d) { d["materials"]["steel"]["type"] = "glass"; }},
        {"materials.steel.roughness", [](json &d) { d["materials"]["steel"].erase("roughness"); }},
        {"materials.steel.roughness", [](json &d) { d["materials"]["steel"]["roughness"] = 2.0; }},
    });
}

// The Cornell description lit only by the description's sun and sky: two
// distant lights (one of the default angle) and a dome.
json SunAndSkyRoom() {
    json d = ReadCornellBoxDescription(ORVANE_CORNELL_JSON);
    d.erase("light");
    // The sun's direction points towards the light and has length 5, so the builder must both
    // normalise and reverse it: (0,3,4) becomes a travel direction of (0,-0.6,-0.8). The moon
    // leaves its angle out.
    d["distant_lights"] = json::array(
        {{{"name", "sun"}, {"direction", {0.0, 3.0, 4.0}}, {"angle_degrees", 2.5}, {"irradiance", {3.0, 2.5, 2.0}}},
         {{"name", "moon"}, {"direction", {0, 1, 0}}, {"irradiance", {0.1, 0.1, 0.2}}}});
    d["dome"] = {{"radiance", {0.2, 0.4, 0.8}}};
    return d;
}

TEST(CornellBoxScene, DistantLightsAndTheDomeOfTheSceneFormat) {
    const json d = SunAndSkyRoom();
    std::unique_ptr<Scene> loaded = RoundTrip(d);
    ASSERT_TRUE(loaded);
    std::vector<std::shared_ptr<const Light>> lights;
    loaded->GetAllLights(lights);
    // Two distant lights and the dome. This also guarantees that the list is not empty, which the
    // lookup below needs for its fallback.
    ASSERT_EQ(lights.size(), 3u);
    const auto find = [&](const std::string &name) -> const Light & {
        // An ASSERT cannot be used in a lambda that returns a value, so a missing name is recorded
        // as a failure and the first light stands in, keeping the returned reference valid.
        const auto it = std::find_if(lights.begin(), lights.end(), [&](const auto &x) { return x->name == name; });
        EXPECT_NE(it, lights.end()) << name;
        return it == lights.end() ? *lights.front() : **it;
    };
    // Travelling away from the light, a disc of the given (or the default)
    // diameter, its colour the irradiance, hidden from camera rays.
    const struct {
        // The rows must keep the order of "distant_lights" in SunAndSkyRoom, because the
        // irradiance below is fetched by the same index.
        const char *name;
        compute::float3 travel;
        float angle;
    } suns[] = {{"sun", {0.0f, -0.6f, -0.8f}, 2.5f}, {"moon", {0.0f, -1.0f, 0.0f}, 0.53f}};
    for (size_t i = 0; i < 2; ++i) {
        const Light &sun = find(suns[i].name);
        EXPECT_EQ(sun.type, Light::DIRECTIONAL) << suns[i].name;
        // The direction has been through a normalisation, so it gets a small tolerance, where the
        // copied colours must match exactly.
        ExpectNear3(sun.dir, suns[i].travel, 1e-6f, suns[i].name);
        EXPECT_FLOAT_EQ(sun.size.x, suns[i].angle) << suns[i].name;
        EXPECT_EQ(sun.intensity, 1.0f) << suns[i].name;
        ExpectNear3(sun.color.xyz(), Float3Of(d["distant_lights"][i]["irradiance"]), 0.0f, suns[i].name);
        ExpectNear3(sun.multipliers.xyz(), compute::float3{1.0f, 1.0f, 1.0f}, 0.0f, suns[i].name);
        EXPECT_EQ(sun.multipliers.w, 0.0f) << suns[i].name;
    }
    // The builder names this light itself, as the description's dome has no name field. That makes
    // "dome" a taken name, and a distant light that uses it is refused.
    const Light &dome = find("dome");
    EXPECT_EQ(dome.type, Light::DOME);
    EXPECT_EQ(dome.intensity, 1.0f);
    ExpectNear3(dome.color.xyz(), compute::float3{0.2f, 0.4f, 0.8f}, 0.0f, "dome");
    EXPECT_EQ(dome.multipliers.w, 1.0f);
    EXPECT_EQ(dome.Nodes().size(), 1u); // a constant: no emission map
}

TEST(CornellBoxScene, RefusesBrokenDistantLightsAndDomes) {
    // In the first case, {{"name", "sun"}} is a list of one pair starting with a string, which the
    // JSON library turns into an object, so "distant_lights" is no longer an array. The angles
    // -0.5 and 181 fall on either side of the accepted range.
    const json good = SunAndSkyRoom();
    ExpectRefusals(good, {
        {"distant_lights", [](json &d) { d["distant_lights"] = {{"name", "sun"}}; }},
        {"distant_lights[0].direction", [](json &d) { d["distant_lights"][0]["direction"] = {0, 0, 0}; }},
        {"distant_lights[1].direction", [](json &d) { d["distant_lights"][1].erase("direction"); }},
        {"distant_lights[0].angle_degrees", [](json &d) { d["distant_lights"][0]["angle_degrees"] = -0.5; }},
        {"distant_lights[0].angle_degrees", [](json &d) { d["distant_lights"][0]["angle_degrees"] = 181.0; }},
        {"distant_lights[1].angle_degrees", [](json &d) { d["distant_lights"][1]["angle_degrees"] = "wide"; }},
        {"distant_lights[0].irradiance", [](json &d) { d["distant_lights"][0]["irradiance"][1] = -1.0; }},
        {"distant_lights[1].irradiance", [](json &d) { d["distant_lights"][1].erase("irradiance"); }},
        {"distant_lights[1].name", [](json &d) { d["distant_lights"][1]["name"] = "sun"; }},
        {"distant_lights[0].name", [](json &d) { d["distant_lights"][0]["name"] = ""; }},
        {"dome", [](json &d) { d["dome"] = json::array({0.2, 0.4, 0.8}); }},
        {"dome.radiance", [](json &d) { d["dome"]["radiance"][2] = -0.1; }},
        {"dome.radiance", [](json &d) { d["dome"].erase("radiance"); }},
        {"dome", [](json &d) { d["distant_lights"][1]["name"] = "dome"; }},
        // Every light gone: the scene would be black.
        {"rect_lights", [](json &d) {
             // SunAndSkyRoom has already dropped the lamp, so erasing these two leaves no light at
             // all. The error then names "rect_lights", although the description never had that
             // field.
             d.erase("distant_lights");
             d.erase("dome");
         }},
        {"rect_lights", [](json &d) {
             // Arrays that are present but empty count as no lights, just like missing ones.
             d["distant_lights"] = json::array();
             d["rect_lights"] = json::array();
             d.erase("dome");
         }},
    });
}

TEST(CornellBoxScene, AMissingOrBrokenDescriptionIsAClearError) {
    EXPECT_THROW(ReadCornellBoxDescription("/nonexistent/cornell_box.json"), CornellBoxError);
    const std::string broken = ::testing::TempDir() + "/broken_cornell.json";
    { std::ofstream(broken) << "{ \"camera\": "; }
    // The text stops in the middle of an object. The JSON library's parse error must arrive as a
    // CornellBoxError, the one type this check accepts.
    EXPECT_THROW(ReadCornellBoxDescription(broken), CornellBoxError);
    // The scene file is not written when the build fails.
    const std::string kss = ::testing::TempDir() + "/broken_cornell.kss";
    // A file left by an earlier run would make the existence check below fail. Removing a file
    // that is not there is no error.
    std::filesystem::remove(kss);
    EXPECT_THROW(WriteCornellBoxScene(broken, kss), CornellBoxError);
    EXPECT_FALSE(std::filesystem::exists(kss));
    // The temporary name that goes with the target path must be free as well: a failed build
    // leaves neither a finished nor a partial file.
    EXPECT_FALSE(std::filesystem::exists(image::TemporaryName(kss)));
}

} // namespace
} // namespace orvane::examples
