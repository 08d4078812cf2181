#pragma once
// SDK header: maya/MPlug.h
// One attribute of one node; null for a missing attribute.
#include "maya/MAngle.h"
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
    // A unit attribute's angle (held in radians).
    MAngle asMAngle(MStatus *status = nullptr) const;
    // Typed data (a string array): an MObject that MFnStringArrayData reads.
    MStatus getValue(MObject &data) const;
    MStatus setString(const MString &value);
    MStatus setInt(int value);
    MStatus setFloat(float value);
    MStatus setBool(bool value);
    unsigned numChildren() const;
    MPlug child(unsigned index, MStatus *status = nullptr) const;
    MPlug parent(MStatus *status = nullptr) const;
    // "node.path" (long names), and the attribute's own name (short unless
    // useLongNames): an element reads "name[3]", a child of an element
    // "list[2].child"; the instance number of "instObjGroups[0]" only with
    // includeInstancedIndices.
    MString name(MStatus *status = nullptr) const;
    MString partialName(bool includeNodeName = false, bool includeNonMandatoryIndices = false,
                        bool includeInstancedIndices = false, bool useAlias = false,
                        bool useFullAttributePath = false, bool useLongNames = false) const;
    bool isConnected(MStatus *status = nullptr) const;
    // The plugs at the other ends of this plug's connections: its source
    // when asDst, its destinations when asSrc. True when there is any.
    bool connectedTo(MPlugArray &plugs, bool asDst, bool asSrc, MStatus *status = nullptr) const;
    // Array plugs: elements in logical-index order; a non-array has none.
    bool isArray() const;
    unsigned numElements(MStatus *status = nullptr) const;
    MPlug elementByPhysicalIndex(unsigned index, MStatus *status = nullptr) const;
    MPlug elementByLogicalIndex(unsigned index, MStatus *status = nullptr) const;
    unsigned logicalIndex(MStatus *status = nullptr) const;
    MObject asMObject(MStatus *status = nullptr) const;

    // The layer's own: a plug of the array structure no attribute record
    // stands for ("instObjGroups[0].objectGroups[1]"), or an attribute the
    // connection names on a node that lacks it.
    static MPlug Element(const MObject &node, const std::string &path);
    // What connections match: the element path, or the attribute's long
    // name with the indices of the arrays above it ("colorEntryList[2].color").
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
