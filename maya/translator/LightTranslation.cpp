// The Maya light shapes into core scene lights: kind, placement, emission,
// size and normalisation, spot cone, the network on the light and its
// filter chain, and the emitting mesh of a mesh light.

#include "translator/SceneDelegate.h"

#include "shading/NodeParser.h"
#include "shadermapping/ShaderMapping.h"
#include "utility/Utility.h"

#include "RenderCore/RenderCore.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"

#include "maya/MAnimUtil.h"
#include "maya/MFnAmbientLight.h"
#include "maya/MFnAreaLight.h"
#include "maya/MFnDirectionalLight.h"
#include "maya/MFnPointLight.h"
#include "maya/MFnSpotLight.h"
#include "maya/MFnVolumeLight.h"
#include "maya/MGlobal.h"
#include "maya/MItDag.h"
#include "maya/MItSelectionList.h"
#include "maya/MTransformationMatrix.h"

#include <algorithm>
#include <cmath>

namespace orvane::orvane_maya {

namespace {

// Rebuilds the core's lights from the Maya scene. A pass removes the old lights and callbacks,
// walks the DAG, hands visible lights to ParseLight one by one, and applies the light links last,
// when the lights they name exist. In interactive mode the callbacks set here only mark the lights
// dirty, and a later idle task runs the whole pass again. ParseLight fills a light completely
// before adding it to the scene, and ids are DAG paths with "/" in place of "|".
std::string LightId(const MDagPath &path) {
    std::string id = path.fullPathName().asChar();
    utility::StringReplaceAll(id, "|", "/");
    return id;
}

compute::float3 Single(const MVector &v) {
    return compute::float3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// Whether the node is fed by a mesh; the first such source in `mesh`.
bool MeshOfInput(const MPlug &inMesh, MObject &mesh) {
    // Asks only for connections that arrive at the plug, so whatever the plug itself feeds is not
    // taken for the emitter.
    MPlugArray sources;
    inMesh.connectedTo(sources, true, false);
    if (sources.length() == 0) return false;
    mesh = sources[0].node();
    return true;
}

// The first mesh child of the parent of the light's transform.
bool SiblingMesh(const MFnDagNode &light, MObject &mesh) {
    MDagPath path;
    light.getPath(path);
    // Drops the light shape and its transform. For |lamp|key|keyShape this leaves |lamp, whose
    // direct children are then searched for a mesh.
    path.pop(2);
    if (path.length() == 0) {
        // The light's transform is at the top: its siblings are the world's
        // children, which hold no mesh shape directly.
        return false;
    }
    const MFnDagNode parent(path);
    for (unsigned i = 0; i < parent.childCount(); ++i) {
        MStatus status;
        MObject child = parent.child(i, &status);
        if (status && child.hasFn(MFn::kMesh)) {
            mesh = child;
            return true;
        }
    }
    return false;
}

} // namespace

void LightChangedCallback(MObject &, void *delegate) {
    // Marks only; parsing here would remove this very callback and rebuild the lights in the
    // middle of Maya's dirty propagation.
    static_cast<SceneDelegate *>(delegate)->MarkDirty(Scene::MODIFY_LIGHT);
}

void SceneDelegate::ParseLights() { ParseLightPaths(nullptr); }

void SceneDelegate::ParseLightsForSelected() {
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    ParseLightPaths(&selection);
}

// Both passes: every light (under a selected DAG node when `selection` is
// given), once per node, then the light links.
void SceneDelegate::ParseLightPaths(const MSelectionList *selection) {
    std::vector<std::shared_ptr<const Light>> lights;
    scene->GetAllLights(lights);
    // Every light goes but those of the scene proxies' files, which no Maya
    // node describes and this pass could not make again.
    for (const auto &light : lights)
        if (std::find(proxyLights.begin(), proxyLights.end(), light) == proxyLights.end())
            scene->RemoveLight(light->name);
    // Holds node hashes rather than paths, so an instanced light is taken at the first path that
    // reaches it and skipped at the others.
    std::unordered_set<unsigned int> handled;
    // The walk below registers callbacks afresh; without the removal, repeated passes would stack
    // them on the same nodes.
    MMessage::removeCallbacks(lightCallbacks);
    lightCallbacks.clear();

    const auto take = [&](const MDagPath &path) {
        MObject node = path.node();
        if (!handled.insert(MObjectHandle(node).hashCode()).second) return false;
        if (!utility::IsLight(node)) return true;
        if (interactive) {
            MObject transform = path.transform();
            // The transform is watched as well as the shape, because moving a light changes the
            // transform and not the shape.
            lightCallbacks.append(MNodeMessage::addNodeDirtyCallback(transform, LightChangedCallback, this));
            lightCallbacks.append(MNodeMessage::addNodeDirtyCallback(node, LightChangedCallback, this));
        }
        // A hidden light has its callbacks by now but is not translated, so showing it again can
        // start a new pass.
        if (path.isVisible()) ParseLight(path);
        return true;
    };
    for (MItDag it(MItDag::kDepthFirst, MFn::kInvalid); !it.isDone(); it.next()) {
        MDagPath path;
        if (!it.getPath(path)) continue;
        if (!selection) {
            take(path);
            continue;
        }
        // Taken when its parent or an ancestor is selected; the node
        // itself is never compared.
        MDagPath climb = path;
        // For |grp|key|keyShape, selecting key or grp takes the light, while selecting keyShape
        // alone does not.
        climb.pop(1);
        bool found = false;
        while (!found && climb.length() > 0) {
            for (MItSelectionList s(*selection, MFn::kDagNode); !s.isDone() && !found; s.next()) {
                MDagPath selected;
                s.getDagPath(selected);
                found = selected.node() == climb.node();
            }
            if (!found) climb.pop(1);
        }
        // A node is recorded as handled only when taken, so an instance outside the selection does
        // not stop one inside it.
        if (found) take(path);
    }
    // Runs after the walk because it looks the lights up in the scene to write their exclude sets.
    ParseLightLinks();
}

// Builds one light in an order that matters for its intensity: the plug value is read first,
// exposure multiplies it, and the division by area comes last. An intensity of 2 with exposure 3
// gives 16, and a normalised 2 x 2 rectangle then brings it to 4.
void SceneDelegate::ParseLight(const MDagPath &path) {
    const MObject node = path.node();
    MFnDependencyNode fn(node);
    const std::string type = fn.typeName().asChar();
    const std::string id = LightId(path);
    const MTransformationMatrix m(path.inclusiveMatrix());
    std::shared_ptr<Light> light = Light::CreateLight(id);

    double scale[3];
    m.getScale(scale, MSpace::kWorld);
    const double sx = scale[0], sy = scale[1], sz = scale[2];
    const compute::float3 t = Single(m.getTranslation(MSpace::kWorld));
    light->position = compute::float3{sceneScale * t.x + originOffset[0], sceneScale * t.y + originOffset[1],
                                      sceneScale * t.z + originOffset[2]};
    const MEulerRotation r = m.eulerRotation();
    // Maya lights shine along their local -Z axis with +Y up, so an unrotated light gets dir (0,
    // 0, -1) and up (0, 1, 0).
    light->dir = Single(MVector(0, 0, -1).rotateBy(r));
    light->up = Single(MVector(0, 1, 0).rotateBy(r));

    std::vector<MObjectHandle> handles;
    NodeParser::ParseConnectedNodes(id, "light", light.get(), fn, false, handles);

    bool animated = false;
    if (MPlug p = fn.findPlug("intensity", false); !p.isNull()) {
        light->intensity = p.asFloat();
        animated = MAnimUtil::isAnimated(p);
    }
    if (MPlug p = fn.findPlug("color", false); !p.isNull())
        for (unsigned i = 0; i < std::min(p.numChildren(), 3u); ++i) light->color[i] = p.child(i).asFloat();
    if (MPlug p = fn.findPlug("aiAov", false); !p.isNull()) light->group = p.asString().asChar();
    if (MPlug p = fn.findPlug("aiCastShadows", false); !p.isNull()) light->castShadow = p.asBool();

    if (MPlug filters = fn.findPlug("aiFilters", false); !filters.isNull() && filters.isArray()) {
        // The node the next filter is hooked to. It starts at the light itself and moves along the
        // chain. With filters A and B, A's "out" feeds the light's "light_multiplier" and B's
        // "out" feeds A's "in".
        std::string head = id;
        for (unsigned e = 0; e < filters.numElements(); ++e) {
            // The physical index runs over existing elements only, so gaps in Maya's logical
            // numbering do not matter.
            const MPlug element = filters.elementByPhysicalIndex(e);
            if (!element.isConnected()) continue;
            MPlugArray sources;
            element.connectedTo(sources, true, false);
            for (unsigned k = 0; k < sources.length(); ++k) {
                const MFnDependencyNode filter(sources[k].node());
                // A filter without a mapping leaves head alone, so the next mapped one links to
                // the last node that was really added.
                if (!IsMappedNodeType(filter.typeName().asChar())) continue;
                NodeParser::ParseNodeForGraph(light.get(), filter, acescgSpace);
                const std::string name = filter.name().asChar();
                light->ConnectNodes(head, head == id ? "light_multiplier" : "in", name, "out");
                head = name;
            }
        }
    }

    if (MPlug p = fn.findPlug("aiExposure", false); !p.isNull()) {
        // Exposure counts in stops: 1 doubles the intensity and -1 halves it. As it is folded into
        // intensity, a curve on either plug makes the intensity animated.
        light->intensity *= powf(2.0f, p.asFloat());
        animated = animated || MAnimUtil::isAnimated(p);
    }
    // The three multipliers share one vector: x diffuse, y specular, z caustic. A light without
    // one of these plugs keeps the component's initial value.
    if (MPlug p = fn.findPlug("kestraSpecularMultiplier", false); !p.isNull()) light->multipliers.y = p.asFloat();
    if (MPlug p = fn.findPlug("kestraCausticMultiplier", false); !p.isNull()) light->multipliers.z = p.asFloat();
    if (MPlug p = fn.findPlug("kestraDiffuseMultiplier", false); !p.isNull()) light->multipliers.x = p.asFloat();

    bool valid = true;
    if (type == "aiMeshLight") {
        light->type = Light::MESH;
        MObject mesh;
        const MPlug inMesh = fn.findPlug("inMesh", false);
        // A mesh connected to inMesh wins over a sibling mesh, which is looked for only when
        // nothing is connected. A failure clears valid, and the light is dropped near the end of
        // the method.
        if (inMesh.isNull() || !(MeshOfInput(inMesh, mesh) || SiblingMesh(MFnDagNode(node), mesh))) {
            RenderCore::LogMessage("this mesh light doesn't connect to a mesh:" + id);
            valid = false;
        } else {
            std::string meshId = MFnDagNode(mesh).fullPathName().asChar();
            utility::StringReplaceAll(meshId, "|", "/");
            // The same path form as the other ids, with "/" separators, so that the light names
            // its emitter by scene id.
            light->sourceId = meshId;
            std::unordered_set<std::string> names;
            std::vector<MMatrix> motion;
            Mesh *emitter = ParseMesh(mesh, names, motion, true, sceneScale);
            // The emitter is seen through the light alone.
            if (emitter) emitter->SetVisibilityMask(static_cast<RAY_MASK>(0x20));
            else {
                RenderCore::LogMessage("this mesh light doesn't connect to a mesh:" + id);
                valid = false;
            }
        }
    }

    const auto intensityDividedBy = [&](double d) { light->intensity = static_cast<float>(light->intensity / d); };
    // Arnold's dome and area lights are told apart by type name, the remaining ones by which Maya
    // function set attaches. A mesh light reaches the last branch too and keeps its type unless
    // one of those sets attaches.
    if (type == "aiSkyDomeLight") {
        light->type = Light::DOME;
    } else if (type == "aiAreaLight") {
        light->type = Light::RECT;
        if (MPlug p = fn.findPlug("aiTranslator", false); !p.isNull()) {
            const std::string translator = p.asString().asChar();
            // Any other translator name leaves the light a rectangle.
            if (translator == "disk") light->type = Light::DISK;
            if (translator == "cylinder") light->type = Light::CYLINDER;
        }
        const MPlug normalize = fn.findPlug("aiNormalize", false);
        const bool normalized = !normalize.isNull() && normalize.asBool();
        if (light->type == Light::RECT) {
            // The unscaled light spans -1 to 1, so its width is twice the scale. Scales of 3 and
            // 0.5 give 6 x 1, and a normalised intensity of 12 becomes 12 / 6 = 2.
            light->size = compute::float3{static_cast<float>(2.0 * sx), static_cast<float>(2.0 * sy), 0.0f};
            if (normalized) light->intensity /= light->size.x * light->size.y;
        } else if (light->type == Light::DISK) {
            // The scales are the two radii here, so the area divided out is pi * sx * sy.
            light->size = compute::float3{static_cast<float>(sx), static_cast<float>(sy), 0.0f};
            if (normalized) light->intensity /= light->size.x * light->size.y * 3.1415927f;
        } else {
            // Length first, then radius: the axis runs along Y. With sx 1 and sy 2 the size is (4,
            // 1), and the side area is 2 * pi * 4 * 1, about 25.1.
            light->size = compute::float3{static_cast<float>(2.0 * sy), static_cast<float>(sx), 0.0f};
            if (normalized) light->intensity /= light->size.x * light->size.y * 6.2831855f;
        }
    } else {
        const MPlug radiusPlug = fn.findPlug("aiRadius", false);
        const float radius = radiusPlug.isNull() ? 0.0f : radiusPlug.asFloat();
        const MPlug normalizePlug = fn.findPlug("normalize", false);
        const bool normalize = !normalizePlug.isNull() && normalizePlug.asBool();
        MStatus attached;
        // The constructor reports through attached whether the node is of that kind; the same
        // status is reused by the tests that follow.
        if (MFnSpotLight spot(path, &attached); attached) {
            const double c = spot.coneAngle(), p = spot.penumbraAngle();
            constexpr double kDegrees = 57.295780181884766;
            // Maya gives the full cone in radians, and h is half of it in degrees. A cone of 40
            // degrees with a penumbra of 5 gives h = 20 and a spotAngle of 25.
            const double h = c * kDegrees * 0.5;
            light->spotAngle = static_cast<float>(h + std::max(static_cast<double>(static_cast<float>(p * kDegrees)), 0.0));
            // Uses the size of the penumbra without its sign, so a negative penumbra softens the
            // edge but, through the max above, does not widen the cone.
            light->softness = 1.0f - std::cos(2.0f * std::abs(static_cast<float>(p)));
            light->spot = true;
            light->size = compute::float3{0.0f, 0.0f, 0.0f};
            if (radius > 0.0f) {
                light->size = compute::float3{radius, radius, 0.0f};
                // The sphere's area, 4 * pi * r * r, is weighted by the half cone's share of 180
                // degrees. With radius 1 and h = 45 the divisor is 12.566 * 0.25, about 3.14.
                intensityDividedBy(static_cast<double>(radius * 12.566371f * radius) * (h / 180.0));
            }
        }
        if (MFnDirectionalLight directional(path, &attached); attached) {
            const float a = static_cast<float>(directional.shadowAngle());
            // A directional light has no extent, so size carries its shadow angle instead.
            light->size = compute::float3{a, a, 0.0f};
            light->type = Light::DIRECTIONAL;
        }
        if (MFnAreaLight area(path, &attached); attached) {
            light->type = Light::RECT;
            light->size = compute::float3{static_cast<float>(2.0 * sx), static_cast<float>(2.0 * sy), 0.0f};
            if (normalize) light->intensity /= light->size.x * light->size.y;
        }
        if (MFnPointLight point(path, &attached); attached) {
            light->type = Light::POINT;
            light->size = compute::float3{0.0f, 0.0f, 0.0f};
            if (radius > 0.0f) {
                light->size = compute::float3{radius, radius, 0.0f};
                // Divides by the area of the disc that the sphere presents, not by its surface:
                // radius 2 gives a divisor of about 12.57. With radius 0 there is no area and the
                // intensity stays as it is.
                if (normalize) light->intensity /= 3.1415927f * radius * radius;
            }
        }
        if (MFnVolumeLight volume(path, &attached); attached) {
            // The core's volume light; Maya's volume light has no SDF.
            light->type = Light::VOLUME;
            light->size = compute::float3{static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sz)};
        }
        // An ambient light becomes a dome, the same core type as the sky dome light.
        if (MFnAmbientLight ambient(path, &attached); attached) light->type = Light::DOME;
    }

    if (MPlug use = fn.findPlug("aiUseColorTemperature", false); !use.isNull() && use.asBool())
        if (MPlug p = fn.findPlug("aiColorTemperature", false); !p.isNull()) light->temperature = p.asFloat();
    if (MPlug p = fn.findPlug("aiSpread", false); !p.isNull()) {
        const float v = p.asFloat();
        // A spread below 1 replaces whatever cone was set above: 0.3 gives a spotAngle of 90 and a
        // softness of 0.3. A spread of 1 or more changes nothing.
        if (v < 1.0f) {
            light->spot = true;
            light->spotAngle = 90.0f;
            light->softness = v;
        }
    }

    // Leaves before AddLight, so a mesh light without an emitter never enters the scene.
    if (!valid) return;
    scene->AddLight(light);
    scene->ApplyLightResource(id);
    if (const auto &root = light->Node(id)) {
        if (animated) root->MarkAnimated("intensity", true);
        // The position contains originOffset, so with originateCamera set it is marked animated
        // whatever curves the light itself has.
        if (originateCamera) root->MarkAnimated("position", true);
    }
}

} // namespace orvane::orvane_maya
