#pragma once
// One attribute of one node; null for a missing attribute.
#include "maya/MObject.h"
#include "maya/MStatus.h"
#include "maya/MString.h"

#include <vector>

class MPlugArray;

class MAYA_HOST_API MPlug {
public:
    MPlug() = default;
    MPlug(const MObject &node, const MObject &attribute);
    bool isNull() const { return !node_.node || (!attribute_.attribute && element_.empty()); }
    MObject node() const { return node_; }
    MObject attribute() const { return attribute_; }
    bool asBool(MStatus *status = nullptr) const;
    short asShort(MStatus *status = nullptr) const;
    int asInt(MStatus *status = nullptr) const;
    long long asInt64(MStatus *status = nullptr) const;
    float asFloat(MStatus *status = nullptr) const;
    double asDouble(MStatus *status = nullptr) const;
    MString asString(MStatus *status = nullptr) const;
    // Typed data (a string array): an MObject that MFnStringArrayData reads.
    MStatus getValue(MObject &data) const;
    MStatus setString(const MString &value);
    MStatus setInt(int value);
    MStatus setFloat(float value);
    MStatus setBool(bool value);
    unsigned numChildren() const;
    MPlug child(unsigned index, MStatus *status = nullptr) const;
    MPlug parent(MStatus *status = nullptr) const;
    // "node.attribute" and the attribute's own name.
    MString name(MStatus *status = nullptr) const;
    MString partialName(bool includeNodeName = false) const;
    // With `useLongNames` the long name; without `includeInstancedIndices`
    // and `includeNonMandatoryIndices` the element indices are left out.
    MString partialName(bool includeNodeName, bool includeNonMandatoryIndices, bool includeInstancedIndices,
                        bool useAlias, bool useFullAttributePath, bool useLongNames) const;
    bool isConnected() const;
    // The plugs connected to this one: those feeding it (asDst) and those it feeds (asSrc).
    bool connectedTo(MPlugArray &plugs, bool asDst, bool asSrc, MStatus *status = nullptr) const;
    unsigned numElements(MStatus *status = nullptr) const;
    MPlug elementByPhysicalIndex(unsigned index, MStatus *status = nullptr) const;
    MObject asMObject(MStatus *status = nullptr) const;

    // The layer's own: a plug of the array structure no attribute record
    // stands for ("instObjGroups[0].objectGroups[1]"), or an attribute the
    // connection names on a node that lacks it.
    static MPlug Element(const MObject &node, const std::string &path);
    // The attribute's long name or the element path: what connections match.
    std::string Path() const;

private:
    MObject node_;
    MObject attribute_;
    std::string element_;
};

class MAYA_HOST_API MPlugArray {
public:
    unsigned length() const { return static_cast<unsigned>(plugs.size()); }
    const MPlug &operator[](unsigned i) const { return plugs[i]; }
    void append(const MPlug &plug) { plugs.push_back(plug); }
    void clear() { plugs.clear(); }

private:
    std::vector<MPlug> plugs;
};
