#pragma once
// Maya attributes made from a core shader node's parameter definitions, so
// that a parameter added to a core node appears on its Maya node unchanged
// here. A node type's configuration only adjusts the result: ranges,
// renames, keyable names and which three-float inputs are vectors.

#include "maya/MStatus.h"

#include <map>
#include <string>
#include <unordered_set>
#include <utility>

using RangeMap = std::map<std::string, std::pair<float, float>>;
using RenameMap = std::map<std::string, std::string>;
using NameSet = std::unordered_set<std::string>;

// "base_color" -> "baseColor": an underscore followed by a character becomes
// that character upper-cased; a trailing underscore stays.
std::string replaceUnderscoreWithUppercase(std::string name);

// Adds the attributes of the node type being registered from the inputs and
// outputs of a scratch core node of `coreToken`. Input renames are keyed by
// the core parameter name, every other table by the Maya long name. Fails,
// adding nothing, when the core has no node of the token.
MStatus BaseInitialization(std::string typeName, const std::string &coreToken, const RangeMap &hardRanges,
                           const RangeMap &softRanges, const RenameMap &inputRenames, const RenameMap &outputRenames,
                           const NameSet &keyableNames, const NameSet &vectorNames);

// The layered composite's own generator: per layer an enable switch, a
// name, an input colour, a blend operation and a mix; no mask.
MStatus CompositeInitialization(std::string typeName, const std::string &coreToken, const NameSet &keyableNames);
