// The material schemas over scene-index containers.
#include "hd/HdMaterialOverrideSchema.h"
#include "hd/HdMaterialSchema.h"

// Answers null in three cases: no container beneath the schema, no child of that name, or a child
// that is not a container. The dynamic cast turns the last two into null.
HdContainerDataSourceHandle HdSchema::ChildContainer(const TfToken &name) const {
    if (!container) return nullptr;
    return std::dynamic_pointer_cast<HdContainerDataSource>(container->Get(name));
}

// Same rules as ChildContainer, but for a leaf: a child that is itself only a container answers
// null.
HdSampledDataSourceHandle HdSchema::ChildValue(const TfToken &name) const {
    if (!container) return nullptr;
    return std::dynamic_pointer_cast<HdSampledDataSource>(container->Get(name));
}

HdContainerDataSourceHandle HdMaterialNodeSchema::GetNodeTypeInfo() const {
    return ChildContainer(TfToken("nodeTypeInfo"));
}

// A missing node gives a schema over null instead of an error, so lookups can be chained and only
// the last result tested.
HdMaterialNodeSchema HdMaterialNodeContainerSchema::Get(const TfToken &name) const {
    return HdMaterialNodeSchema(ChildContainer(name));
}

HdMaterialNodeContainerSchema HdMaterialNetworkSchema::GetNodes() const {
    return HdMaterialNodeContainerSchema(ChildContainer(TfToken("nodes")));
}

HdMaterialSchema HdMaterialSchema::GetFromParent(const HdContainerDataSourceHandle &parent) {
    if (!parent) return HdMaterialSchema(nullptr);
    return HdMaterialSchema(std::dynamic_pointer_cast<HdContainerDataSource>(parent->Get(TfToken("material"))));
}

// Looks up the child under a default-constructed token, the network that is tied to no particular
// render context.
HdMaterialNetworkSchema HdMaterialSchema::GetMaterialNetwork() const { return GetMaterialNetwork(TfToken()); }

// There is no fallback to the network without a context; a caller that wants one must ask for it
// separately.
HdMaterialNetworkSchema HdMaterialSchema::GetMaterialNetwork(const TfToken &renderContext) const {
    return HdMaterialNetworkSchema(ChildContainer(renderContext));
}

HdSampledDataSourceHandle HdMaterialNodeParameterSchema::GetValue() const { return ChildValue(TfToken("value")); }

HdMaterialOverrideSchema HdMaterialOverrideSchema::GetFromParent(const HdContainerDataSourceHandle &parent) {
    if (!parent) return HdMaterialOverrideSchema(nullptr);
    return HdMaterialOverrideSchema(
        std::dynamic_pointer_cast<HdContainerDataSource>(parent->Get(TfToken("materialOverride"))));
}

HdContainerDataSourceHandle HdMaterialOverrideSchema::GetInterfaceValues() const {
    return ChildContainer(TfToken("interfaceValues"));
}
