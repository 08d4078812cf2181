#include "CornellBoxScene.h"

#include "Scene/Camera.h"
#include "Scene/Files/DataStream.h"
#include "Scene/Geometry.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/Files/SceneDescription.h"

#include <pixkit/TemporaryFile.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <sstream>
#include <vector>

namespace orvane::examples {

namespace {

using nlohmann::json;
using Vec = std::array<double, 3>;

Vec Sub(const Vec &a, const Vec &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Add(const Vec &a, const Vec &b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec Scale(const Vec &a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double Dot(const Vec &a, const Vec &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Cross(const Vec &a, const Vec &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Length(const Vec &a) { return std::sqrt(Dot(a, a)); }
compute::float3 ToFloat3(const Vec &v) {
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

[[noreturn]] void Fail(const std::string &field, const std::string &problem) {
    throw CornellBoxError("scene description: " + field + ": " + problem);
}

const json &Member(const json &object, const std::string &key, const std::string &field) {
    if (!object.is_object()) Fail(field, "is not an object");
    const auto it = object.find(key);
    if (it == object.end()) Fail(field.empty() ? key : field + "." + key, "is missing");
    return *it;
}

// Every number of the scene ends up in a float. A value beyond the float
// range would become an infinity there, and a non-zero one below it 0 (a
// light of no size, a film of no width), so both are refused, naming the
// field. Every number read goes through this, and so does every value
// computed from them that could leave the range (a lamp's edge lengths, the
// film size), which `what` then names ("the film width"). The value is kept
// in double for the arithmetic that follows.
double FitsFloat(double v, const std::string &field, const std::string &what = "") {
    if (!std::isfinite(v)) Fail(field, "is not finite");
    const float f = static_cast<float>(v);
    if (std::isfinite(f) && (f != 0.0f || v == 0.0)) return v;
    std::ostringstream value;
    if (!what.empty()) value << what << " ";
    value << v;
    Fail(field, value.str() + (std::isfinite(f) ? " is too small for a float: it would become 0"
                                                : " is beyond the range of a float"));
}

double Number(const json &value, const std::string &field) {
    if (!value.is_number()) Fail(field, "is not a number");
    return FitsFloat(value.get<double>(), field);
}

Vec Vector3(const json &value, const std::string &field) {
    if (!value.is_array() || value.size() != 3) Fail(field, "is not an array of three numbers");
    return {Number(value[0], field + "[0]"), Number(value[1], field + "[1]"), Number(value[2], field + "[2]")};
}

// A colour that must not be negative, such as a radiance or an irradiance.
Vec NonNegative3(const json &value, const std::string &field) {
    const Vec v = Vector3(value, field);
    for (double x : v)
        if (x < 0.0) Fail(field, "must not be negative");
    return v;
}

Vec Unit(const Vec &v, const std::string &field) {
    const double l = Length(v);
    if (!(l > 0.0)) Fail(field, "has zero length");
    return Scale(v, 1.0 / l);
}

std::array<Vec, 4> Quad(const json &value, const std::string &field) {
    if (!value.is_array() || value.size() != 4) Fail(field, "is not an array of four corners");
    std::array<Vec, 4> corners;
    for (size_t i = 0; i < 4; ++i) corners[i] = Vector3(value[i], field + "[" + std::to_string(i) + "]");
    return corners;
}

// Newell's normal: robust for the slightly non-planar quads of measured data.
Vec QuadNormal(const std::array<Vec, 4> &q) {
    Vec n{0.0, 0.0, 0.0};
    for (size_t i = 0; i < 4; ++i) n = Add(n, Cross(q[i], q[(i + 1) % 4]));
    return n;
}

struct CameraSpec {
    Vec position, forward, right, up;
    // The film gate that gives the vertical field of view and the aspect at
    // kCornellFocalLength.
    double filmWidth, filmHeight;
};

// A light of any of the description's kinds. A rect light uses every field;
// a distant light its name, `radiance` (its irradiance), `facing` (the
// direction it travels, away from the light) and `angle`; the dome its name
// and `radiance`.
struct LightSpec {
    enum Kind { rect, distant, dome } kind = rect;
    std::string name;
    Vec radiance, centre, facing, up;
    double width = 0.0, height = 0.0;
    double angle = 0.0; // a distant light's angular diameter, degrees
    bool cameraVisible = true;
};

// A material: "lambert", a diffuse reflector of albedo `color`, or "metal",
// a GGX conductor of that colour and `roughness`.
struct MaterialSpec {
    bool metal = false;
    Vec color;
    double roughness = 0.0;
};

struct QuadSpec {
    std::string name, material;
    std::array<Vec, 4> corners;
    // GEOMETRY_FLAG bits from the quad's optional caustic fields.
    uint32_t flags = 0;
};

// An optional boolean member: false when absent.
bool OptionalFlag(const json &object, const std::string &key, const std::string &field) {
    const auto it = object.find(key);
    if (it == object.end()) return false;
    if (!it->is_boolean()) Fail(field + "." + key, "is not true or false");
    return it->get<bool>();
}

CameraSpec ReadCamera(const json &d) {
    const json &c = Member(d, "camera", "");
    CameraSpec s;
    s.position = Vector3(Member(c, "position", "camera"), "camera.position");
    const Vec lookAt = Vector3(Member(c, "look_at", "camera"), "camera.look_at");
    s.forward = Unit(Sub(lookAt, s.position), "camera.look_at - camera.position");
    const Vec upHint = Vector3(Member(c, "up", "camera"), "camera.up");
    // Right-handed: the film's x axis is forward x up; up is made exactly
    // perpendicular to the other two.
    s.right = Cross(s.forward, upHint);
    if (Length(s.right) < 1e-6 * Length(upHint)) Fail("camera.up", "is parallel to the viewing direction");
    s.right = Unit(s.right, "camera.up");
    s.up = Cross(s.right, s.forward);
    const double fov = Number(Member(c, "vertical_fov_degrees", "camera"), "camera.vertical_fov_degrees");
    if (!(fov > 0.0 && fov < 180.0)) Fail("camera.vertical_fov_degrees", "must lie strictly between 0 and 180");
    const double aspect = c.contains("aspect") ? Number(c["aspect"], "camera.aspect") : 1.0;
    if (!(aspect > 0.0)) Fail("camera.aspect", "must be positive");
    const double verticalFov = fov * std::numbers::pi / 180.0;
    s.filmHeight = FitsFloat(2.0 * kCornellFocalLength * std::tan(0.5 * verticalFov), "camera.vertical_fov_degrees",
                             "the film height");
    s.filmWidth = FitsFloat(s.filmHeight * aspect, "camera.aspect", "the film width");
    return s;
}

// The materials (none when absent: a scene of lights alone needs none).
std::map<std::string, MaterialSpec> ReadMaterials(const json &d) {
    std::map<std::string, MaterialSpec> materials;
    if (!d.contains("materials")) return materials;
    const json &m = d["materials"];
    if (!m.is_object()) Fail("materials", "is not an object");
    for (const auto &[name, value] : m.items()) {
        const std::string at = "materials." + name;
        MaterialSpec spec;
        if (value.is_object() && value.contains("type")) {
            const json &type = value["type"];
            if (!type.is_string() || (type.get<std::string>() != "lambert" && type.get<std::string>() != "metal"))
                Fail(at + ".type", "must be \"lambert\" or \"metal\"");
            spec.metal = type.get<std::string>() == "metal";
        }
        spec.color = Vector3(Member(value, "base_color", at), at + ".base_color");
        for (double x : spec.color)
            if (x < 0.0 || x > 1.0) Fail(at + ".base_color", "a reflectance must lie in [0, 1]");
        if (spec.metal) {
            spec.roughness = Number(Member(value, "roughness", at), at + ".roughness");
            if (spec.roughness < 0.0 || spec.roughness > 1.0) Fail(at + ".roughness", "must lie in [0, 1]");
        }
        materials[name] = spec;
    }
    return materials;
}

// The Cornell form: one "light" given by its four corners.
LightSpec ReadQuadLight(const json &d) {
    const json &l = Member(d, "light", "");
    const json &type = Member(l, "type", "light");
    if (!type.is_string() || type.get<std::string>() != "rect") Fail("light.type", "only \"rect\" is supported");
    if (l.contains("two_sided")) {
        if (!l["two_sided"].is_boolean()) Fail("light.two_sided", "is not a boolean");
        // The renderer's rect lights emit on one side only; a two-sided light
        // would silently lose half its power.
        if (l["two_sided"].get<bool>()) Fail("light.two_sided", "two-sided rect lights are not supported");
    }
    LightSpec s;
    s.radiance = NonNegative3(Member(l, "radiance", "light"), "light.radiance");
    s.facing = Unit(Vector3(Member(l, "facing", "light"), "light.facing"), "light.facing");
    const std::array<Vec, 4> q = Quad(Member(l, "quad", "light"), "light.quad");

    // Corners q0 q1 q2 q3 of a rectangle: q0->q1 is the height edge (the
    // light's up axis), q1->q2 the width edge, and q0 + (q2 - q1) = q3.
    const Vec heightEdge = Sub(q[1], q[0]);
    const Vec widthEdge = Sub(q[2], q[1]);
    s.height = Length(heightEdge);
    s.width = Length(widthEdge);
    if (!(s.height > 0.0 && s.width > 0.0)) Fail("light.quad", "has a zero-length edge");
    FitsFloat(s.height, "light.quad", "an edge of");
    FitsFloat(s.width, "light.quad", "an edge of");
    const double scale = std::max(s.width, s.height);
    const double tolerance = 1e-5 * scale;
    if (std::abs(Dot(heightEdge, widthEdge)) > tolerance * scale) Fail("light.quad", "is not a rectangle");
    if (Length(Sub(Add(q[0], widthEdge), q[3])) > tolerance) Fail("light.quad", "is not a rectangle");
    s.up = Scale(heightEdge, 1.0 / s.height);
    if (std::abs(Dot(s.facing, s.up)) > 1e-5 || std::abs(std::abs(Dot(s.facing, Unit(QuadNormal(q), "light.quad"))) - 1.0) > 1e-5)
        Fail("light.facing", "is not perpendicular to light.quad");
    s.centre = Scale(Add(Add(q[0], q[1]), Add(q[2], q[3])), 0.25);
    s.name = "light";
    return s;
}

// The "rect_lights" form: centre, facing, up, width and height of each.
LightSpec ReadRectLight(const json &l, const std::string &field) {
    LightSpec s;
    const json &name = Member(l, "name", field);
    if (!name.is_string() || name.get<std::string>().empty()) Fail(field + ".name", "is not a non-empty string");
    s.name = name.get<std::string>();
    s.centre = Vector3(Member(l, "center", field), field + ".center");
    s.facing = Unit(Vector3(Member(l, "facing", field), field + ".facing"), field + ".facing");
    s.up = Unit(Vector3(Member(l, "up", field), field + ".up"), field + ".up");
    if (std::abs(Dot(s.facing, s.up)) > 1e-5) Fail(field + ".up", "is not perpendicular to " + field + ".facing");
    s.width = Number(Member(l, "width", field), field + ".width");
    s.height = Number(Member(l, "height", field), field + ".height");
    if (!(s.width > 0.0)) Fail(field + ".width", "must be positive");
    if (!(s.height > 0.0)) Fail(field + ".height", "must be positive");
    s.radiance = NonNegative3(Member(l, "radiance", field), field + ".radiance");
    s.cameraVisible = !l.contains("camera_visible") || OptionalFlag(l, "camera_visible", field);
    return s;
}

// A "distant_lights" entry: a disc of "angle_degrees" (0.53 when absent; 0
// is a delta light) in "direction" (towards the light), giving "irradiance"
// to a surface facing it. Camera rays do not see it.
LightSpec ReadDistantLight(const json &l, const std::string &field) {
    LightSpec s;
    s.kind = LightSpec::distant;
    const json &name = Member(l, "name", field);
    if (!name.is_string() || name.get<std::string>().empty()) Fail(field + ".name", "is not a non-empty string");
    s.name = name.get<std::string>();
    s.facing = Scale(Unit(Vector3(Member(l, "direction", field), field + ".direction"), field + ".direction"), -1.0);
    s.angle = l.contains("angle_degrees") ? Number(l["angle_degrees"], field + ".angle_degrees") : 0.53;
    if (!(s.angle >= 0.0 && s.angle <= 180.0)) Fail(field + ".angle_degrees", "must lie in [0, 180]");
    s.radiance = NonNegative3(Member(l, "irradiance", field), field + ".irradiance");
    s.cameraVisible = false;
    return s;
}

// The "dome": a constant environment of "radiance", seen by camera rays.
LightSpec ReadDome(const json &d) {
    LightSpec s;
    s.kind = LightSpec::dome;
    s.name = "dome";
    s.radiance = NonNegative3(Member(d["dome"], "radiance", "dome"), "dome.radiance");
    return s;
}

// The lights of every form (any may be given, at least one light in all;
// names are unique).
std::vector<LightSpec> ReadLights(const json &d) {
    std::vector<LightSpec> lights;
    std::set<std::string> names;
    const auto add = [&](LightSpec spec, const std::string &field) {
        if (!names.insert(spec.name).second) Fail(field, "\"" + spec.name + "\" is used twice");
        lights.push_back(std::move(spec));
    };
    if (d.contains("light")) add(ReadQuadLight(d), "light");
    const auto list = [&](const char *key, LightSpec (*read)(const json &, const std::string &)) {
        if (!d.contains(key)) return;
        const json &entries = d[key];
        if (!entries.is_array()) Fail(key, "is not an array");
        for (size_t i = 0; i < entries.size(); ++i) {
            const std::string field = std::string(key) + "[" + std::to_string(i) + "]";
            add(read(entries[i], field), field + ".name");
        }
    };
    list("rect_lights", ReadRectLight);
    list("distant_lights", ReadDistantLight);
    if (d.contains("dome")) add(ReadDome(d), "dome");
    if (lights.empty()) Fail("rect_lights", "the scene has no light (no light, rect_lights, distant_lights or dome)");
    return lights;
}

// The quads (none when absent or empty: a scene of lights alone renders what
// the camera sees of them).
std::vector<QuadSpec> ReadQuads(const json &d, const std::map<std::string, MaterialSpec> &materials) {
    std::vector<QuadSpec> out;
    if (!d.contains("quads")) return out;
    const json &quads = d["quads"];
    if (!quads.is_array()) Fail("quads", "is not an array");
    std::set<std::string> names;
    for (size_t i = 0; i < quads.size(); ++i) {
        const std::string field = "quads[" + std::to_string(i) + "]";
        QuadSpec q;
        const json &name = Member(quads[i], "name", field);
        const json &material = Member(quads[i], "material", field);
        if (!name.is_string() || name.get<std::string>().empty()) Fail(field + ".name", "is not a non-empty string");
        if (!material.is_string()) Fail(field + ".material", "is not a string");
        q.name = name.get<std::string>();
        q.material = material.get<std::string>();
        if (!names.insert(q.name).second) Fail(field + ".name", "\"" + q.name + "\" is used twice");
        if (!materials.count(q.material)) Fail(field + ".material", "names no material: \"" + q.material + "\"");
        q.corners = Quad(Member(quads[i], "v", field), field + ".v");
        if (!(Length(QuadNormal(q.corners)) > 0.0)) Fail(field + ".v", "is degenerate");
        // What the separable integrator's photons need: casters pass them
        // on, receivers keep them.
        if (OptionalFlag(quads[i], "caustic_caster", field)) q.flags |= GEOMETRY_FLAG_CAUSTIC_CASTER;
        if (OptionalFlag(quads[i], "caustic_receiver", field)) q.flags |= GEOMETRY_FLAG_CAUSTIC_RECEIVER;
        out.push_back(std::move(q));
    }
    return out;
}

} // namespace

void BuildCornellBox(const json &description, Scene &scene) {
    if (!description.is_object()) Fail("(document)", "is not an object");
    const CameraSpec cameraSpec = ReadCamera(description);
    const std::map<std::string, MaterialSpec> materials = ReadMaterials(description);
    const std::vector<LightSpec> lightSpecs = ReadLights(description);
    const std::vector<QuadSpec> quads = ReadQuads(description, materials);

    // Created completely before the scene is touched: a node type missing
    // from the registry must not leave a half-built scene.
    std::vector<std::shared_ptr<GraphMaterial>> graphs;
    for (const auto &[name, spec] : materials) {
        std::shared_ptr<GraphMaterial> material = GraphMaterial::Create(name);
        const char *type = spec.metal ? "standard_surface" : "lambert";
        const std::string root = name + (spec.metal ? "_metal" : "_lambert");
        const auto &node = material->CreateNode(type, root);
        if (!node) throw CornellBoxError(std::string("scene: the \"") + type + "\" node type is not registered");
        if (spec.metal) {
            // A pure conductor: all of the base is metal, its colour the
            // reflectance at normal incidence, white at grazing angles.
            node->SetValue("base", 1.0f, false);
            node->SetValue("base_color", ToFloat3(spec.color), false);
            node->SetValue("metalness", 1.0f, false);
            node->SetValue("specular", 1.0f, false);
            node->SetValue("specular_color", compute::float3{1.0f, 1.0f, 1.0f}, false);
            node->SetValue("specular_roughness", static_cast<float>(spec.roughness), false);
        } else {
            node->SetValue("color", ToFloat3(spec.color), false);
            node->SetValue("diffuse_weight", 1.0f, false);
        }
        material->SetRoot(root);
        graphs.push_back(std::move(material));
    }

    std::vector<std::shared_ptr<Mesh>> meshes;
    for (const QuadSpec &q : quads) {
        auto mesh = std::make_shared<Mesh>(q.name);
        for (const Vec &v : q.corners) mesh->vertices.push_back(ToFloat3(v));
        mesh->faceVertexCounts = {4u};
        mesh->faceVertexIndices = {0u, 1u, 2u, 3u};
        mesh->leftHanded = false; // corners run counter-clockwise around the visible side
        mesh->materialId = q.material;
        if (q.flags != 0u) mesh->SetFlag(q.flags, true);
        meshes.push_back(std::move(mesh));
    }

    std::vector<std::shared_ptr<Light>> lights;
    for (const LightSpec &lightSpec : lightSpecs) {
        std::shared_ptr<Light> light = Light::CreateLight(lightSpec.name);
        light->type = lightSpec.kind == LightSpec::rect ? Light::RECT
                      : lightSpec.kind == LightSpec::distant ? Light::DIRECTIONAL
                                                             : Light::DOME;
        light->color = {static_cast<float>(lightSpec.radiance[0]), static_cast<float>(lightSpec.radiance[1]),
                        static_cast<float>(lightSpec.radiance[2]), 0.0f};
        light->intensity = 1.0f;
        // Full diffuse and specular response, and (w) seen by camera rays
        // unless the description hides the lamp from the camera.
        light->multipliers = {1.0f, 1.0f, 1.0f, lightSpec.cameraVisible ? 1.0f : 0.0f};
        if (lightSpec.kind == LightSpec::rect) {
            light->position = ToFloat3(lightSpec.centre);
            light->dir = ToFloat3(lightSpec.facing);
            light->up = ToFloat3(lightSpec.up);
            light->size = {static_cast<float>(lightSpec.width), static_cast<float>(lightSpec.height), 1.0f};
        } else if (lightSpec.kind == LightSpec::distant) {
            // The light's colour is its irradiance: a directional light's
            // radiance over its disc integrates to colour x intensity.
            light->dir = ToFloat3(lightSpec.facing);
            light->size = {static_cast<float>(lightSpec.angle), 0.0f, 1.0f};
        }
        light->ApplyNode();
        lights.push_back(std::move(light));
    }

    auto camera = std::make_shared<Camera>();
    camera->name = "camera";
    camera->focalLength = kCornellFocalLength;
    camera->apertureSize = {static_cast<float>(cameraSpec.filmWidth), static_cast<float>(cameraSpec.filmHeight)};
    for (int i = 0; i < 2; ++i) {
        camera->position[i] = ToFloat3(cameraSpec.position);
        camera->forward[i] = ToFloat3(cameraSpec.forward);
        camera->right[i] = ToFloat3(cameraSpec.right);
        camera->up[i] = ToFloat3(cameraSpec.up);
    }

    auto guard = scene.BeginEditing();
    for (auto &m : graphs) scene.AddMaterial(std::move(m));
    for (auto &m : meshes) scene.AddMesh(std::move(m));
    for (auto &l : lights) scene.AddLight(std::move(l));
    scene.AddCamera(std::move(camera));
}

json ReadCornellBoxDescription(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CornellBoxError("cannot open the scene description \"" + path + "\"");
    try {
        return json::parse(in);
    } catch (const json::exception &e) {
        throw CornellBoxError("the scene description \"" + path + "\" is not valid JSON: " + e.what());
    }
}

void WriteCornellBoxScene(const std::string &jsonPath, const std::string &kssPath) {
    const json description = ReadCornellBoxDescription(jsonPath);
    // The scene is named after its description's file (cornell_box.json
    // gives "cornell_box").
    Scene scene{std::filesystem::path(jsonPath).stem().string(), true};
    BuildCornellBox(description, scene);

    // Written under the file's temporary name and moved into place whole; a
    // save killed half-way leaves that name, which the next save takes over.
    image::TemporaryFile temporary(kssPath);
    if (!temporary.Valid()) throw CornellBoxError("cannot write \"" + kssPath + "\": " + temporary.Error());
    {
        auto stream = std::make_shared<FileDataStream>(temporary.Path(), std::ios::out | std::ios::binary | std::ios::trunc);
        SceneDescription::SerializeScene(&scene, stream);
        if (!stream->close_stream()) throw CornellBoxError("cannot finish writing \"" + temporary.Path() + "\"");
    }
    std::string error;
    if (!temporary.Commit(error)) throw CornellBoxError("cannot write \"" + kssPath + "\": " + error);
}

} // namespace orvane::examples
