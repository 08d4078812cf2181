/*
 * Turns the inputs and outputs of a core shader node into Maya attributes. Both generators make a
 * throwaway node from the core token, walk its parameters, choose an attribute kind for each, set
 * its flags and default, and add it to the node type. They must run inside Maya's initialize
 * callback, because MPxNode::addAttribute works on the type being registered. The general
 * generator is steered by tables of names, while the composite one goes by the prefix and number
 * in each parameter name.
 */
#include "nodes/AttributeGeneration.h"

#include "Scene/ShaderGraph/GraphNode.h"
#include "Scene/ShaderGraph/ShaderGraph.h"

#include "maya/MFnEnumAttribute.h"
#include "maya/MFnNumericAttribute.h"
#include "maya/MFnStringData.h"
#include "maya/MFnTypedAttribute.h"
#include "maya/MPxNode.h"

#include <cctype>
#include <cstdlib>

using orvane::GraphNode;
using orvane::NodeParam;
using orvane::ShaderGraph;

// Works in place: the underscore is overwritten with the upper-cased next character, whose old
// position is then erased. The scan moves on past the new character, so "a__b" becomes "a_b" and
// the remaining underscore is not looked at again; "input_0" becomes "input0".
std::string replaceUnderscoreWithUppercase(std::string name) {
    for (size_t p = 0; p < name.size(); ++p) {
        if (name[p] == '_' && p + 1 < name.size()) {
            // The cast to unsigned char matters because toupper is undefined for negative
            // character values.
            name[p] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[p + 1])));
            name.erase(p + 1, 1);
        }
    }
    return name;
}

namespace {

bool Listed(const NameSet &names, const std::string &name) { return names.count(name) != 0; }

// Inputs are pure destinations: they take connections but feed none.
void InputFlags(MFnAttribute &attribute, bool keyable) {
    if (keyable) attribute.setKeyable(true);
    attribute.setStorable(true);
    attribute.setReadable(false);
}

} // namespace

// Ranges, keyable names and vector names are looked up by the long name after renaming, so
// "normal" renamed to "normalCamera" must be listed as "normalCamera". The short name stays the
// core parameter name, underscores included.
MStatus BaseInitialization(std::string, const std::string &coreToken, const RangeMap &hardRanges,
                           const RangeMap &softRanges, const RenameMap &inputRenames, const RenameMap &outputRenames,
                           const NameSet &keyableNames, const NameSet &vectorNames) {
    ShaderGraph scratch;
    const auto &node = scratch.CreateNode(coreToken, "temp");
    if (!node) return MStatus::kFailure;

    for (const auto &[parameter, value] : node->Inputs()) {
        const auto renamed = inputRenames.find(parameter);
        const std::string longName =
            renamed != inputRenames.end() ? renamed->second : replaceUnderscoreWithUppercase(parameter);
        const MString longN(longName.c_str()), shortN(parameter.c_str());
        const bool keyable = Listed(keyableNames, longName);
        MFnNumericAttribute numeric;
        MObject attribute;
        switch (value.type) {
        case orvane::GRAPH_DATA_INT:
            // An integer parameter becomes an on/off switch, on by default only when the core
            // default is exactly 1.
            attribute = numeric.create(longN, shortN, MFnNumericData::kBoolean, value.intValue == 1 ? 1.0 : 0.0);
            InputFlags(numeric, keyable);
            numeric.setWritable(true);
            break;
        case orvane::GRAPH_DATA_FLOAT: {
            attribute = numeric.create(longN, shortN, MFnNumericData::kFloat, value.floatValue);
            InputFlags(numeric, keyable);
            numeric.setWritable(true);
            // Soft limits bound only the slider, hard limits bound the value itself. A name in
            // both tables gets the soft range alone, and a name in neither is held to 0 to 1, so
            // an input that needs larger values must have an entry.
            if (auto soft = softRanges.find(longName); soft != softRanges.end()) {
                numeric.setSoftMin(soft->second.first);
                numeric.setSoftMax(soft->second.second);
            } else if (auto hard = hardRanges.find(longName); hard != hardRanges.end()) {
                numeric.setMin(hard->second.first);
                numeric.setMax(hard->second.second);
            } else {
                numeric.setMin(0.0);
                numeric.setMax(1.0);
            }
            break;
        }
        case orvane::GRAPH_DATA_FLOAT3:
        case orvane::GRAPH_DATA_FLOAT4: {
            const orvane::compute::float4 v = value.vectorValue;
            // A three-float input is a colour unless its long name is listed as a vector; a
            // four-float input takes the other branch whatever the list says.
            if (value.type == orvane::GRAPH_DATA_FLOAT3 && !Listed(vectorNames, longName)) {
                attribute = numeric.createColor(longN, shortN);
            } else {
                // A vector, or the first three of four floats: X, Y and Z
                // children (a four-float's children are named just so).
                const bool vector = value.type == orvane::GRAPH_DATA_FLOAT3;
                // A function set of its own for the children leaves numeric attached to the
                // parent, whose default and flags are set below.
                MFnNumericAttribute child;
                MObject xyz[3];
                const char *axes[3] = {"X", "Y", "Z"};
                for (int i = 0; i < 3; ++i) {
                    const MString name = vector ? MString((longName + axes[i]).c_str()) : MString(axes[i]);
                    xyz[i] = child.create(name, name, MFnNumericData::kFloat, 0.0);
                }
                attribute = numeric.create(longN, shortN, xyz[0], xyz[1], xyz[2]);
            }
            // Replaces the zero defaults the children were created with; the fourth number of a
            // four-float input is dropped.
            numeric.setDefault(v.x, v.y, v.z);
            InputFlags(numeric, keyable);
            numeric.setChannelBox(true);
            break;
        }
        // This continues the parameter loop, not just the switch, so an empty attribute never
        // reaches addAttribute.
        default: continue; // two floats, strings: no attribute
        }
        MPxNode::addAttribute(attribute);
    }

    // Every output is a colour; one "outColor" per node type, taken by the
    // first output without a rename.
    bool outColorTaken = false;
    for (const auto &[parameter, value] : node->Outputs()) {
        // Output renames are looked up by the converted name, unlike input renames, which use the
        // core name.
        const std::string converted = replaceUnderscoreWithUppercase(parameter);
        MFnNumericAttribute numeric;
        MObject attribute;
        if (auto renamed = outputRenames.find(converted); renamed != outputRenames.end()) {
            attribute = numeric.createColor(MString(renamed->second.c_str()), MString(renamed->second.c_str()));
        } else {
            if (outColorTaken) continue;
            outColorTaken = true;
            attribute = numeric.createColor("outColor", "oc");
        }
        // The reverse of an input: not saved with the scene, closed to incoming connections and
        // readable as a source.
        numeric.setStorable(false);
        numeric.setWritable(false);
        numeric.setReadable(true);
        MPxNode::addAttribute(attribute);
    }
    return MStatus::kSuccess;
}

namespace {

// The blend modes of a composite layer, as stored in scenes: 13 is unused.
const std::pair<const char *, short> kBlendModes[] = {
    {"Normal", 0},        {"Average", 1},     {"Addition", 2},     {"Subtract", 3},   {"Darken", 4},
    {"Multiply", 5},      {"Color Burn", 6},  {"Lighten", 7},      {"Screen", 8},     {"Color Dodge", 9},
    {"Linear Dodge", 10}, {"Spot Light", 11}, {"Spot Light Blend", 12}, {"Overlay", 14}, {"Soft Light", 15},
    {"Hard Light", 16},   {"Pin Light", 17},  {"Hard Mix", 18},    {"Difference", 19}, {"Exclusion", 20},
    {"Hue", 21},          {"Saturation", 22}, {"Color", 23},       {"Value", 24},     {"Overwrite", 25},
};

// Returns the text unchanged when the searched part does not occur. "opacity_1" with "opacity_"
// and "mix_" gives "mix_1".
std::string ReplaceFirst(std::string text, const std::string &from, const std::string &to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

} // namespace

// Sorts parameters by what their names contain: "layer_2" yields "enable_2", "name_2" and
// "input_2", "opacity_2" yields "mix_2", and "mode_2" yields "operation_2". Other names yield
// nothing. The keyable set is matched against these Maya names, not the core ones.
MStatus CompositeInitialization(std::string, const std::string &coreToken, const NameSet &keyableNames) {
    ShaderGraph scratch;
    const auto &node = scratch.CreateNode(coreToken, "temp");
    if (!node) return MStatus::kFailure;

    for (const auto &[parameter, value] : node->Inputs()) {
        const auto underscore = parameter.find('_');
        // For "layer_2" this is "2", which ends the short names built below, such as "ena2", "in2"
        // and "op2".
        const std::string suffix = underscore == std::string::npos ? parameter : parameter.substr(underscore + 1);
        if (parameter.find("layer_") != std::string::npos) {
            // Skips a layer name with no number after the underscore; atoi would read such text as
            // layer 0.
            if (suffix.empty() || !std::isdigit(static_cast<unsigned char>(suffix[0]))) continue;
            const int layer = std::atoi(suffix.c_str());
            MFnNumericAttribute numeric;
            // Layers 0 and 1 start enabled, higher ones disabled.
            MObject enable = numeric.create(MString(("enable_" + suffix).c_str()), MString(("ena" + suffix).c_str()),
                                            MFnNumericData::kBoolean, layer < 2 ? 1.0 : 0.0);
            numeric.setStorable(true);
            numeric.setReadable(false);
            MPxNode::addAttribute(enable);

            MFnStringData text;
            MFnTypedAttribute typed;
            // The default text is the core parameter name, for example "layer_2".
            MObject name = typed.create(MString(("name_" + suffix).c_str()), MString(("nam" + suffix).c_str()), MFnData::kString,
                                        text.create(MString(parameter.c_str())));
            typed.setStorable(true);
            typed.setReadable(false);
            MPxNode::addAttribute(name);

            const std::string inputName = "input_" + suffix;
            // create attaches numeric to the new attribute, so the enable switch had to be set up
            // and added before this point.
            MObject input = numeric.createColor(MString(inputName.c_str()), MString(("in" + suffix).c_str()));
            numeric.setDefault(value.vectorValue.x, value.vectorValue.y, value.vectorValue.z);
            if (keyableNames.count(inputName)) numeric.setKeyable(true);
            numeric.setChannelBox(true);
            numeric.setStorable(true);
            numeric.setReadable(false);
            MPxNode::addAttribute(input);
        } else if (parameter.find("opacity_") != std::string::npos) {
            const std::string longName = ReplaceFirst(parameter, "opacity_", "mix_");
            MFnNumericAttribute numeric;
            MObject mix = numeric.create(MString(longName.c_str()), MString(("mix" + suffix).c_str()), MFnNumericData::kFloat,
                                         value.floatValue);
            if (keyableNames.count(longName)) numeric.setKeyable(true);
            numeric.setStorable(true);
            numeric.setReadable(false);
            numeric.setWritable(true);
            numeric.setMin(0.0);
            numeric.setMax(1.0);
            MPxNode::addAttribute(mix);
        } else if (parameter.find("mode_") != std::string::npos) {
            const std::string longName = ReplaceFirst(parameter, "mode_", "operation_");
            MFnEnumAttribute enumeration;
            // Starts at 0, "Normal", without consulting the core default. Each field carries its
            // own number, so the gap at 13 does not shift the modes after it.
            MObject operation = enumeration.create(MString(longName.c_str()), MString(("op" + suffix).c_str()), 0);
            for (const auto &[field, mode] : kBlendModes) enumeration.addField(field, mode);
            if (keyableNames.count(longName)) enumeration.setKeyable(true);
            enumeration.setStorable(true);
            enumeration.setReadable(false);
            enumeration.setWritable(true);
            MPxNode::addAttribute(operation);
        }
    }
    for (size_t i = 0; i < node->Outputs().size(); ++i) {
        MFnNumericAttribute numeric;
        MObject out = numeric.createColor("outColor", "oc");
        numeric.setStorable(false);
        numeric.setWritable(false);
        numeric.setReadable(true);
        numeric.setKeyable(true);
        MPxNode::addAttribute(out);
    }
    return MStatus::kSuccess;
}
