#pragma once
// SDK header: maya/MFnDependencyNode.h
#include "maya/MObject.h"
#include "maya/MPlug.h"
#include "maya/MStatus.h"
#include "maya/MString.h"
#include "maya/MTypeId.h"
#include "maya/MUuid.h"

class MAYA_HOST_API MFnDependencyNode {
public:
    MFnDependencyNode() = default;
    MFnDependencyNode(const MObject &node, MStatus *status = nullptr);
    virtual ~MFnDependencyNode() = default;
    MStatus setObject(const MObject &node);
    // A new node of the type under the name; the function set is attached to it.
    MObject create(const MString &type, const MString &name, MStatus *status = nullptr);
    MObject object() const { return node; }
    MString typeName(MStatus *status = nullptr) const;
    MString name(MStatus *status = nullptr) const;
    // By long or short attribute name; a null plug when the node has none.
    MPlug findPlug(const MString &attribute, bool wantNetworkedPlug, MStatus *status = nullptr) const;
    MPlug findPlug(const MObject &attribute, bool wantNetworkedPlug, MStatus *status = nullptr) const;
    // Every attribute, the children of compounds after their parent.
    unsigned attributeCount(MStatus *status = nullptr) const;
    MObject attribute(unsigned index, MStatus *status = nullptr) const;
    bool hasAttribute(const MString &attribute) const;
    MStatus addAttribute(const MObject &attribute);
    // The node's plugs that have connections, either way.
    MStatus getConnections(class MPlugArray &plugs) const;
    MUuid uuid(MStatus *status = nullptr) const;

protected:
    MObject node;
};
