/*
 * Reads Maya nodes and the open scene through the Maya API and MEL, and edits strings for its
 * callers. The two Apply functions change a geometry record in place according to a node's plugs,
 * leaving a setting alone when its attribute is missing. The two recursive walks add to the
 * caller's container without clearing it. The scene queries run a MEL command and interpret its
 * text reply.
 */
#include "utility/Utility.h"

#include "Scene/Geometry.h"

#include "maya/MFileObject.h"
#include "maya/MFnDagNode.h"
#include "maya/MFnDependencyNode.h"
#include "maya/MGlobal.h"
#include "maya/MObjectHandle.h"
#include "maya/MSelectionList.h"

#include <iostream>

namespace orvane::utility {

// Caustics and matte values other than 1 and 2 leave the flags as they were. Bits set by an
// earlier call stay set, apart from 0x100, which matte 2 clears.
void ApplyCustomAttributes(MObject &node, orvane::Geometry *geometry) {
    MFnDependencyNode fn(node);
    MPlug caustics = fn.findPlug("kestraCaustics", true);
    if (!caustics.isNull()) {
        const int v = caustics.asInt();
        if (v == 1) geometry->flags |= 0x200u;
        if (v == 2) geometry->flags |= 0x400u;
    }
    MPlug matte = fn.findPlug("kestraMatte", true);
    if (!matte.isNull()) {
        const int v = matte.asInt();
        if (v == 1) geometry->flags |= 0x180u;
        // Matte 1 sets both 0x100 and 0x80; matte 2 leaves just 0x80 of the pair, so flags of
        // 0x100 become 0x80.
        if (v == 2) geometry->flags = (geometry->flags & ~0x100u) | 0x80u;
    }
    MPlug lod = fn.findPlug("kestraLODRange", true);
    // The range is a compound attribute; the child count is checked before children 0 and 1 are
    // read.
    if (!lod.isNull() && lod.numChildren() >= 2) {
        geometry->lodRange.first = lod.child(0).asInt();
        geometry->lodRange.second = lod.child(1).asInt();
    }
}

// A switch that is on changes nothing; one that is off clears its bit. From a mask of 0xFF,
// castsShadows off gives 0xFD, and visibleInRefractions off as well gives 0xED.
void ApplyMayaRenderAttributes(MObject &node, orvane::Geometry *geometry) {
    MFnDependencyNode fn(node);
    uint8_t mask = geometry->visibilityMask;
    const struct {
        const char *name;
        uint8_t bit;
    } switches[] = {{"primaryVisibility", 0x01}, {"castsShadows", 0x02}, {"visibleInReflections", 0x04},
                    {"visibleInRefractions", 0x10}};
    for (const auto &s : switches) {
        MPlug plug = fn.findPlug(s.name, true);
        if (!plug.isNull() && !plug.asBool()) mask = static_cast<uint8_t>(mask & ~s.bit);
    }
    MPlug receive = fn.findPlug("receiveShadows", true);
    // Receiving shadows works the other way round from the mask: the flag is set when the switch
    // is off.
    if (!receive.isNull() && !receive.asBool()) geometry->flags |= 0x20u;
    geometry->visibilityMask = static_cast<RAY_MASK>(mask);
}

// Descends through transforms and stops at a mesh or XGen description. Because the result is a
// set, a mesh instanced under several transforms is entered once.
void FindAllChildMeshesRecursively(const MObject &node, std::unordered_set<unsigned int> &found) {
    if (node.hasFn(MFn::kMesh)) {
        found.insert(MObjectHandle(node).hashCode());
        return;
    }
    MFnDependencyNode fn(node);
    if (fn.typeName() == "xgmDescription") {
        found.insert(MObjectHandle(node).hashCode());
        return;
    }
    if (!node.hasFn(MFn::kTransform)) return;
    MFnDagNode dag(node);
    for (unsigned i = 0; i < dag.childCount(); ++i) FindAllChildMeshesRecursively(dag.child(i), found);
}

// Appends matches depth first and does not look below a match, so asking for kTransform on a
// transform yields that node alone. Unlike the set above, the vector keeps a shared child once for
// each path to it.
void FindAllChildrenOfTypeRecursively(const MObject &node, std::vector<MObject> &found, MFn::Type type) {
    if (node.hasFn(type)) {
        found.push_back(node);
        return;
    }
    if (!node.hasFn(MFn::kTransform)) return;
    MFnDagNode dag(node);
    for (unsigned i = 0; i < dag.childCount(); ++i) FindAllChildrenOfTypeRecursively(dag.child(i), found, type);
}

MDistance::Unit GetCurrentSceneUnit() {
    MString reply;
    MGlobal::executeCommand("currentUnit -query -linear", reply, false, false);
    const std::string r = reply.asChar();
    if (r == "mm") return MDistance::kMillimeters;
    if (r == "cm") return MDistance::kCentimeters;
    if (r == "m") return MDistance::kMeters;
    if (r == "in") return MDistance::kInches;
    if (r == "ft") return MDistance::kFeet;
    if (r == "yd") return MDistance::kYards;
    // Any other reply, including an empty one, counts as meters.
    return MDistance::kMeters;
}

void GetFilePath(std::string &directory, std::string &baseName) {
    MString reply;
    MGlobal::executeCommand("file -q -sn", reply, false, false);
    // An empty scene name means the scene was never saved; directory keeps the caller's value.
    if (reply.length() == 0) {
        baseName.clear();
        return;
    }
    MFileObject file;
    file.setRawFullName(reply);
    const std::string name = file.resolvedName().asChar();
    if (name.empty()) return;
    directory = file.resolvedPath().asChar();
    // Drops the three characters of ".ma" or ".mb", so "shot.ma" becomes "shot"; the size check
    // keeps the subtraction from wrapping on shorter names.
    baseName = name.size() >= 3 ? name.substr(0, name.size() - 3) : std::string();
}

// Compares the node's exact type name, so pass the light node itself: the transform above it gives
// false.
bool IsLight(const MObject &node) {
    static const char *const kTypes[] = {"aiSkyDomeLight", "aiAreaLight",      "pointLight",
                                         "areaLight",      "spotLight",        "directionalLight",
                                         "ambientLight",   "aiMeshLight",      "volumeLight"};
    const std::string type = MFnDependencyNode(node).typeName().asChar();
    for (const char *t : kTypes)
        if (type == t) return true;
    return false;
}

MPlug getAttribute(const MString &nodeName, const MString &attributeName) {
    MSelectionList list;
    if (!MGlobal::getSelectionListByName(nodeName, list)) {
        std::cerr << "Failed to find the node: " << nodeName.asChar() << std::endl;
        return MPlug();
    }
    MObject node;
    // Takes the first entry if the name matched several nodes.
    if (!list.getDependNode(0, node)) {
        std::cerr << "Failed to get the MObject for the node: " << nodeName.asChar() << std::endl;
        return MPlug();
    }
    return MFnDependencyNode(node).findPlug(attributeName, true);
}

// Replaces the first occurrence only and tells whether there was one.
bool StringReplace(std::string &text, const std::string &from, const std::string &to) {
    if (from.empty()) return false;
    const size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

// Both strings are taken by value, so passing text itself as either stays correct while text
// changes.
void StringReplaceAll(std::string &text, std::string from, std::string to) {
    // An empty pattern would match at every position without end.
    if (from.empty()) return;
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Steps over the inserted text. Replacing "a" with "aa" in "aba" gives "aabaa"; without
        // this step it would find its own output forever.
        at += to.size();
    }
}

} // namespace orvane::utility
