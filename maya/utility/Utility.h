#pragma once
// Helpers the scene translators share: geometry switches from Maya
// attributes, DAG walks, scene queries and string replacement. No state.

#include "maya/MDistance.h"
#include "maya/MFn.h"
#include "maya/MObject.h"
#include "maya/MPlug.h"
#include "maya/MString.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace orvane {
class Geometry;
}

namespace orvane::utility {

// The renderer's extension attributes ("kestraCaustics", "kestraMatte",
// "kestraLODRange") onto the record's flags and LOD range.
void ApplyCustomAttributes(MObject &node, orvane::Geometry *geometry);
// Maya's five render switches onto the visibility mask and flag 0x20.
void ApplyMayaRenderAttributes(MObject &node, orvane::Geometry *geometry);
// The hash codes of every mesh and XGen description at or below the node.
void FindAllChildMeshesRecursively(const MObject &node, std::unordered_set<unsigned int> &found);
void FindAllChildrenOfTypeRecursively(const MObject &node, std::vector<MObject> &found, MFn::Type type);
MDistance::Unit GetCurrentSceneUnit();
// The open scene's folder and base name; an unsaved scene empties the base name only.
void GetFilePath(std::string &directory, std::string &baseName);
bool IsLight(const MObject &node);
// The plug of a node found by name; null (with a line on standard error)
// when the node is missing, null without one when the attribute is.
MPlug getAttribute(const MString &nodeName, const MString &attributeName);
bool StringReplace(std::string &text, const std::string &from, const std::string &to);
// Every occurrence, left to right, never searching text it put in; an empty
// `from` changes nothing.
void StringReplaceAll(std::string &text, std::string from, std::string to);

} // namespace orvane::utility
