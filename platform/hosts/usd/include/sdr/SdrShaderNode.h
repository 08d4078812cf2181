/*
 * Holds what a parser made of a discovery result, for the registry to keep and look up by
 * identifier and source type. A node owns its properties and has no setters, so it is complete
 * once constructed. Both unique_ptr aliases at the end name the same type, which lets parsers of
 * either base produce the same nodes.
 */
#pragma once
// A shader definition as the registry hands it out: identity, origin,
// properties and metadata.

#include "USD_API.h"
#include "ndr/NdrTypes.h"

#include <memory>
#include <string>
#include <vector>

// One input or output of a shader definition.
class SdrShaderProperty {
public:
    SdrShaderProperty(const TfToken &name, const TfToken &type, bool isOutput)
        : name(name), type(type), output(isOutput) {}
    const TfToken &GetName() const { return name; }
    const TfToken &GetType() const { return type; }
    // Inputs and outputs sit in one list in the node, so this flag is what tells them apart.
    bool IsOutput() const { return output; }

private:
    TfToken name;
    TfToken type;
    bool output;
};
using SdrShaderPropertyUniquePtr = std::unique_ptr<SdrShaderProperty>;
using NdrPropertyUniquePtrVec = std::vector<SdrShaderPropertyUniquePtr>;

class USD_API SdrShaderNode {
public:
    // The properties come as an rvalue reference because unique_ptr elements cannot be copied:
    // callers pass std::move(list) and should treat their list as given up.
    SdrShaderNode(const TfToken &identifier, const NdrVersion &version, const std::string &name,
                  const TfToken &family, const TfToken &context, const TfToken &sourceType,
                  const std::string &definitionURI, const std::string &implementationURI,
                  NdrPropertyUniquePtrVec &&properties, const NdrTokenMap &metadata = {},
                  const std::string &sourceCode = std::string());
    ~SdrShaderNode();

    // This and the getters below return references into the node, valid only while it lives; copy
    // a value that has to last longer.
    const TfToken &GetIdentifier() const { return identifier; }
    const NdrVersion &GetVersion() const { return version; }
    const std::string &GetName() const { return name; }
    const TfToken &GetFamily() const { return family; }
    const TfToken &GetContext() const { return context; }
    const TfToken &GetSourceType() const { return sourceType; }
    const std::string &GetResolvedDefinitionURI() const { return definitionURI; }
    const std::string &GetResolvedImplementationURI() const { return implementationURI; }
    const std::string &GetSourceCode() const { return sourceCode; }
    const NdrTokenMap &GetMetadata() const { return metadata; }
    // Returns a list of its own by value, which the caller may keep or change without touching the
    // node.
    NdrTokenVec GetShaderInputNames() const;
    NdrTokenVec GetShaderOutputNames() const;

private:
    TfToken identifier;
    NdrVersion version;
    std::string name;
    TfToken family;
    TfToken context;
    TfToken sourceType;
    std::string definitionURI;
    std::string implementationURI;
    NdrPropertyUniquePtrVec properties;
    NdrTokenMap metadata;
    std::string sourceCode;
};
using NdrNodeUniquePtr = std::unique_ptr<SdrShaderNode>;
using SdrShaderNodeUniquePtr = std::unique_ptr<SdrShaderNode>;
