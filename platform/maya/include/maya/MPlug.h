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
    bool isNull() const { return !node_.node || !attribute_.attribute; }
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
    bool isConnected() const { return false; }
    bool connectedTo(MPlugArray &, bool, bool, MStatus *status = nullptr) const;

private:
    MObject node_;
    MObject attribute_;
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
