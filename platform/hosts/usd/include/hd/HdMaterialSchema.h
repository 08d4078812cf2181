#pragma once
// Views on a material prim's data in a scene index: the prim's "material"
// container holds one network per render context (the empty token is the
// universal context); a network's "nodes" container holds nodes by name;
// a node's "nodeTypeInfo" container holds what identifies its shader apart
// from the identifier (an MDL node's source asset and sub-identifier). A
// schema on a missing container is not defined, and neither is any schema
// it leads to.

#include "USD_API.h"
#include "hd/HdDataSource.h"

class USD_API HdSchema {
public:
    explicit HdSchema(HdContainerDataSourceHandle container) : container(std::move(container)) {}
    bool IsDefined() const { return static_cast<bool>(container); }
    const HdContainerDataSourceHandle &GetContainer() const { return container; }

protected:
    // The child container of that name; null when there is none.
    HdContainerDataSourceHandle ChildContainer(const TfToken &name) const;
    HdSampledDataSourceHandle ChildValue(const TfToken &name) const;

private:
    HdContainerDataSourceHandle container;
};

class USD_API HdMaterialNodeSchema : public HdSchema {
public:
    using HdSchema::HdSchema;
    HdContainerDataSourceHandle GetNodeTypeInfo() const;
};

class USD_API HdMaterialNodeContainerSchema : public HdSchema {
public:
    using HdSchema::HdSchema;
    HdMaterialNodeSchema Get(const TfToken &name) const;
};

class USD_API HdMaterialNetworkSchema : public HdSchema {
public:
    using HdSchema::HdSchema;
    HdMaterialNodeContainerSchema GetNodes() const;
};

class USD_API HdMaterialSchema : public HdSchema {
public:
    using HdSchema::HdSchema;
    static HdMaterialSchema GetFromParent(const HdContainerDataSourceHandle &parent);
    // The network of the universal render context.
    HdMaterialNetworkSchema GetMaterialNetwork() const;
    HdMaterialNetworkSchema GetMaterialNetwork(const TfToken &renderContext) const;
};

// One authored parameter value: the container's "value".
class USD_API HdMaterialNodeParameterSchema : public HdSchema {
public:
    using HdSchema::HdSchema;
    HdSampledDataSourceHandle GetValue() const;
};
