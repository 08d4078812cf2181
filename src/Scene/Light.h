#pragma once
// One scene light: a shader graph whose root is the standard light node
// "light", named like the light, plus the plain settings that hosts fill.
// Hosts keep the settings in these fields, not in the root node's
// parameters; ApplyNode copies them into the node before lights are built.
//
// Invariant set by the constructor: the graph name, the root name and `name`
// are the same string, so `name` must not change after creation.

#include "Scene/ShaderGraph/ShaderGraph.h"

#include <orvane/compute/Vector.h>

#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

namespace orvane {

class Light : public ShaderGraph {
public:
    // Light type numbers, shared with the light node, the light samplers and
    // the light shapes.
    enum TYPE : int32_t {
        POINT = 0, // point or sphere
        DIRECTIONAL = 1,
        RECT = 2,
        DOME = 3,
        DISK = 4,
        CYLINDER = 5,
        MESH = 6,
        VOLUME = 7,
        TORUS = 8,
        SDF = 9,
        GAUSSIAN_SPLAT = 10,
    };

    // A new light with every field at its default. It is not added to any
    // scene (Scene::AddLight does that).
    static std::shared_ptr<Light> CreateLight(const std::string &name);
    ~Light() override;

    // Copies the fields into the parameters of the root node (writes the node
    // does not declare with that type are skipped) and, for an IES profile,
    // adds the node name + "_ies" of type "light_ies" in front of the root's
    // emission; with `iesFile` cleared that node and its link go again.
    // Idempotent.
    void ApplyNode();

    // ---- fields, in their stored order ----
    int32_t type = POINT;
    compute::float4 color{1.0f, 1.0f, 1.0f, 0.0f}; // x, y, z used
    float intensity = 1.0f;
    float temperature = 0.0f; // kelvin; applied only when above 0
    bool volumetric = false;  // carried in scene files; not read by the renderer
    bool castShadow = true;
    bool portal = false;
    bool spareFlag = false;   // carried in scene files only
    bool spot = false;
    float spotAngle = 45.0f;  // cone half-angle, degrees
    float softness = 0.0f;
    compute::float3 position{0.0f, 0.0f, 0.0f};
    compute::float3 dir{0.0f, 0.0f, 1.0f}; // the direction the light faces
    compute::float3 up{0.0f, 1.0f, 0.0f};
    compute::float3 size{1.0f, 1.0f, 1.0f};
    float spareValue = FLT_MAX;                    // carried in scene files; not read
    compute::float3 spareColor{0.0f, 0.0f, 0.0f};  // carried in scene files; not read
    compute::float4 multipliers{1.0f, 1.0f, 1.0f, 0.0f}; // diffuse, specular, caustic, unused
    int32_t spareIndex = -1; // carried in scene files only
    std::string name;        // the light's key in the scene and the root node's name
    std::string sourceId;    // the mesh, volume or splat set a light is bound to
    std::string iesFile;     // IES profile file; empty for none
    std::string group = "default";
    std::unordered_set<std::string> excludeSets; // object sets the light does not illuminate

protected:
    explicit Light(const std::string &name);
};

} // namespace orvane
