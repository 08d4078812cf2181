#pragma once
// SDK header: maya/MObject.h
// A handle on a node, an attribute or a data object of the scene.
#include "maya/MFn.h"
#include "maya/MHostApi.h"

#include <memory>

namespace fakemaya {
struct Node;
struct Attribute;
struct Data;
} // namespace fakemaya

class MAYA_HOST_API MObject {
public:
    MObject() = default;
    MFn::Type apiType() const;
    bool hasFn(MFn::Type type) const;
    bool isNull() const { return !node && !attribute && !data; }
    bool operator==(const MObject &other) const {
        return node == other.node && attribute == other.attribute && data == other.data;
    }
    bool operator!=(const MObject &other) const { return !(*this == other); }
    static const MObject kNullObj;

    // The layer's own.
    std::shared_ptr<fakemaya::Node> node;
    std::shared_ptr<fakemaya::Attribute> attribute;
    std::shared_ptr<fakemaya::Data> data;
};
