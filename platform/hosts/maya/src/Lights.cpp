// The light function sets, the rotation of a transformation matrix, the
// animation query and the light links.

#include "State.h"

#include "maya/MAnimUtil.h"
#include "maya/MFnDirectionalLight.h"
#include "maya/MFnLight.h"
#include "maya/MFnSpotLight.h"
#include "maya/MLightLinks.h"
#include "maya/MTransformationMatrix.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>

using namespace fakemaya;

// Reads lights, rotations, animation state and light links out of the scene state. A light
// function set keeps its node only when the type matches, and its getters then fall back to
// defaults for an empty node or a missing attribute. Light links take two steps: parseLinks pairs
// up connections into the ignored list, and getIgnoredObjects filters that list, so parsing has to
// come first. AddArrayElement builds array attributes whose elements point back at the array by
// raw address, so the array must outlive them.
MFnLight::MFnLight(const MObject &object, MFn::Type type, MStatus *status) {
    Check("MFnLight::MFnLight");
    const bool ok = object.node && object.hasFn(type);
    if (ok) node = object;
    if (status) *status = ok ? MStatus::kSuccess : MStatus::kInvalidParameter;
}
double MFnLight::Number(const char *attribute, double fallback) const {
    Check("MFnLight");
    if (!node.node) return fallback;
    auto a = node.node->Find(attribute);
    return a ? a->Number() : fallback;
}
// Angles are in radians; the fallback of 40 degrees is about 0.698.
double MFnSpotLight::coneAngle(MStatus *) const { return Number("coneAngle", 40.0 * M_PI / 180.0); }
double MFnSpotLight::penumbraAngle(MStatus *) const { return Number("penumbraAngle", 0.0); }
double MFnDirectionalLight::shadowAngle(MStatus *) const { return Number("shadowAngle", 0.0); }

MEulerRotation MTransformationMatrix::eulerRotation() const {
    double s[3];
    getScale(s, MSpace::kTransform);
    double r[3][3];
    // Dividing each row by its length strips the scale; a row of length zero becomes zeros instead
    // of a division by zero.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = s[i] > 0 ? m[i][j] / s[i] : 0.0;
    // Rows are the images of the axes: r = Rx Ry Rz for row vectors.
    const double sy = std::clamp(-r[0][2], -1.0, 1.0);
    // Without the clamp, rounding that pushes the sine just past 1 would make asin return NaN.
    const double ry = std::asin(sy);
    // The four entries read below all carry the factor cos(ry), so near 90 degrees they vanish and
    // their arctangents mean nothing. There, turns of 30, 90 and 10 degrees come back as 20, 90
    // and 0, the same rotation.
    if (std::abs(std::cos(ry)) > 1e-9)
        return MEulerRotation(std::atan2(r[1][2], r[2][2]), ry, std::atan2(r[0][1], r[0][0]));
    // Gimbal lock: the z turn folds into the x one.
    return MEulerRotation(std::atan2(r[1][0] * sy, r[1][1]), ry, 0.0);
}

bool MAnimUtil::isAnimated(const MPlug &plug, bool, MStatus *status) {
    Check("MAnimUtil::isAnimated");
    if (status) *status = MStatus::kSuccess;
    if (plug.isNull()) return false;
    // Keys on the attribute itself count as animation, with no curve node connected.
    if (plug.attribute().attribute && !plug.attribute().attribute->keys.empty()) return true;
    MPlugArray sources;
    plug.connectedTo(sources, true, false);
    for (unsigned i = 0; i < sources.length(); ++i)
        if (sources[i].node().hasFn(MFn::kAnimCurve)) return true;
    return false;
}

MStatus MLightLinks::parseLinks(const MObject &linkNode, bool, std::ostream *, bool, bool) {
    Check("MLightLinks::parseLinks");
    ignored.clear();
    // Element k's two ends, by linker and k.
    std::map<std::pair<Node *, std::string>, std::pair<Node *, Node *>> elements;
    static const std::regex kEnd(R"(ignore\[(\d+)\]\.(lightIgnored|objectIgnored))");
    for (const Connection &c : S().connections) {
        if (!c.destination || !c.source || c.destination->typeName != "lightLinker") continue;
        // A null linkNode matches every linker; otherwise just the given one is read.
        if (linkNode.node && linkNode.node.get() != c.destination) continue;
        std::smatch m;
        if (!std::regex_match(c.destinationPlug, m, kEnd)) continue;
        // A link arrives as two connections in either order, such as ignore[3].lightIgnored and
        // ignore[3].objectIgnored; linker and index together bring them to one entry.
        auto &ends = elements[{c.destination, m[1].str()}];
        (m[2].str() == "lightIgnored" ? ends.first : ends.second) = c.source;
    }
    // An element with one end connected is no link yet and is left out.
    for (const auto &[key, ends] : elements)
        if (ends.first && ends.second) ignored.emplace_back(ObjectOf(Shared(ends.first)), ObjectOf(Shared(ends.second)));
    return MStatus::kSuccess;
}

MStatus MLightLinks::getIgnoredObjects(const MDagPath &light, MSelectionList &objects) {
    Check("MLightLinks::getIgnoredObjects");
    // A link names the light by its shape or its transform.
    const MObject shape = light.node();
    const MObject transform = light.transform();
    // Matches are appended, so whatever the caller's list already holds stays in it.
    for (const auto &[l, object] : ignored)
        if (l == shape || l == transform) objects.add(object);
    return MStatus::kSuccess;
}

namespace fakemaya {

void AddArrayElement(const MObject &object, const std::string &name, unsigned logicalIndex) {
    Node *node = object.node.get();
    if (!node) return;
    std::shared_ptr<Attribute> array = node->Find(name);
    if (!array) {
        array = std::make_shared<Attribute>();
        array->longName = name;
        array->kind = Kind::Compound;
        array->array = true;
        node->attributes.push_back(array);
    }
    auto &element = array->elements[logicalIndex];
    // A filled slot is left alone, so adding the same index twice keeps the first element and its
    // values.
    if (element) return;
    element = std::make_shared<Attribute>();
    element->longName = array->longName;
    element->shortName = array->shortName;
    element->arrayOf = array.get();
    element->logicalIndex = logicalIndex;
}

} // namespace fakemaya
