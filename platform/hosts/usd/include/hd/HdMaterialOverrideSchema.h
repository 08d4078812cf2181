#pragma once
// The Houdini 21.0 Hydra's material overrides on a material prim in a scene
// index (its "materialOverride" container): values of the material's
// interface inputs by name ("interfaceValues"), each a parameter.

#include "USD_API.h"
#include "hd/HdMaterialSchema.h"

class USD_API HdMaterialOverrideSchema : public HdSchema {
public:
    using HdSchema::HdSchema;
    static HdMaterialOverrideSchema GetFromParent(const HdContainerDataSourceHandle &parent);
    // Interface values by input name.
    HdContainerDataSourceHandle GetInterfaceValues() const;
};
