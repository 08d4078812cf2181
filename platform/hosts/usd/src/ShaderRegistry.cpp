// The shader registry and the plug-in bases it creates.
#include "ndr/NdrDiscoveryPlugin.h"
#include "ndr/NdrParserPlugin.h"
#include "sdr/SdrDiscoveryPlugin.h"
#include "sdr/SdrParserPlugin.h"
#include "sdr/SdrRegistry.h"
#include "tf/TfDiagnostic.h"

#include <algorithm>

NdrDiscoveryPlugin::~NdrDiscoveryPlugin() = default;
NdrParserPlugin::~NdrParserPlugin() = default;
SdrDiscoveryPlugin::~SdrDiscoveryPlugin() = default;
SdrParserPlugin::~SdrParserPlugin() = default;

NdrNodeDiscoveryResultVec SdrDiscoveryPlugin::DiscoverNodes(const Context &) { return {}; }
// The registry calls this method on Sdr plug-ins, and the base passes the call on, so a plug-in
// that overrides DiscoverNodes is reached as well. The base pair alone finds nothing.
NdrNodeDiscoveryResultVec SdrDiscoveryPlugin::DiscoverShaderNodes(const Context &context) {
    return DiscoverNodes(context);
}
SdrShaderNodeUniquePtr SdrParserPlugin::Parse(const NdrNodeDiscoveryResult &) { return nullptr; }
// Forwards in the same way as discovery does. A null result means that no node could be made, and
// the registry then stores nothing.
SdrShaderNodeUniquePtr SdrParserPlugin::ParseShaderNode(const NdrNodeDiscoveryResult &result) { return Parse(result); }

// The properties are held by unique pointers, so the node takes them over and the caller's vector
// must not be used for them afterwards.
SdrShaderNode::SdrShaderNode(const TfToken &identifier, const NdrVersion &version, const std::string &name,
                             const TfToken &family, const TfToken &context, const TfToken &sourceType,
                             const std::string &definitionURI, const std::string &implementationURI,
                             NdrPropertyUniquePtrVec &&properties, const NdrTokenMap &metadata,
                             const std::string &sourceCode)
    : identifier(identifier), version(version), name(name), family(family), context(context),
      sourceType(sourceType), definitionURI(definitionURI), implementationURI(implementationURI),
      properties(std::move(properties)), metadata(metadata), sourceCode(sourceCode) {}

SdrShaderNode::~SdrShaderNode() = default;

// Names come in the order of the properties. A property is either an input or an output by
// IsOutput, so this list and GetShaderOutputNames together cover each property once. Null
// properties are not allowed, as they are dereferenced unchecked.
NdrTokenVec SdrShaderNode::GetShaderInputNames() const {
    NdrTokenVec names;
    for (const auto &property : properties)
        if (!property->IsOutput()) names.push_back(property->GetName());
    return names;
}

NdrTokenVec SdrShaderNode::GetShaderOutputNames() const {
    NdrTokenVec names;
    for (const auto &property : properties)
        if (property->IsOutput()) names.push_back(property->GetName());
    return names;
}

namespace {

// One parser of either base, as the registry drives it.
struct Parser {
    // One of the two pointers must be set: the methods below test ndr and otherwise use sdr
    // without a check.
    std::unique_ptr<NdrParserPlugin> ndr;
    std::unique_ptr<SdrParserPlugin> sdr;
    const NdrTokenVec &DiscoveryTypes() const { return ndr ? ndr->GetDiscoveryTypes() : sdr->GetDiscoveryTypes(); }
    const TfToken &SourceType() const { return ndr ? ndr->GetSourceType() : sdr->GetSourceType(); }
    SdrShaderNodeUniquePtr Parse(const NdrNodeDiscoveryResult &result) const {
        return ndr ? ndr->Parse(result) : sdr->ParseShaderNode(result);
    }
};

// Returns null after posting a coding error when the type was defined without a factory of this
// kind. Callers skip such a type and carry on with the others.
template <class Factory>
Factory *FactoryOf(const TfType &type) {
    Factory *factory = type.GetFactory<Factory>();
    if (!factory) TF_CODING_ERROR("type %s has no plug-in factory", type.GetTypeName().c_str());
    return factory;
}

} // namespace

// Built on the first call; the language makes that initialisation thread-safe.
SdrRegistry &SdrRegistry::GetInstance() {
    static SdrRegistry registry;
    return registry;
}

// Runs discovery and parsing on the first query. The caller must hold the mutex, since this fills
// nodes and sourceTypes without locking. Later calls return at once, so plug-in types defined
// after the first query are not picked up.
void SdrRegistry::DiscoverOnce() {
    if (discovered) return;
    discovered = true;

    // Results of both plug-in bases are collected before any parsing, so a parser of one base can
    // take what a plug-in of the other base found.
    NdrNodeDiscoveryResultVec results;
    for (const TfType &type : TfType::FindDirectlyDerived("NdrDiscoveryPlugin")) {
        if (auto *factory = FactoryOf<NdrDiscoveryPluginFactoryBase>(type)) {
            // The plug-in lives for this one turn of the loop, which is why its results are moved
            // out into the shared list.
            std::unique_ptr<NdrDiscoveryPlugin> plugin(factory->New());
            for (NdrNodeDiscoveryResult &result : plugin->DiscoverNodes(NdrDiscoveryPluginContext()))
                results.push_back(std::move(result));
        }
    }
    for (const TfType &type : TfType::FindDirectlyDerived("SdrDiscoveryPlugin")) {
        if (auto *factory = FactoryOf<SdrDiscoveryPluginFactoryBase>(type)) {
            std::unique_ptr<SdrDiscoveryPlugin> plugin(factory->New());
            for (NdrNodeDiscoveryResult &result : plugin->DiscoverShaderNodes(SdrDiscoveryPluginContext()))
                results.push_back(std::move(result));
        }
    }

    // The order of this list decides which parser wins below: Ndr parsers come before Sdr parsers,
    // and within a base they keep the order of FindDirectlyDerived.
    std::vector<Parser> parsers;
    for (const TfType &type : TfType::FindDirectlyDerived("NdrParserPlugin"))
        if (auto *factory = FactoryOf<NdrParserPluginFactoryBase>(type))
            parsers.push_back(Parser{std::unique_ptr<NdrParserPlugin>(factory->New()), nullptr});
    for (const TfType &type : TfType::FindDirectlyDerived("SdrParserPlugin"))
        if (auto *factory = FactoryOf<SdrParserPluginFactoryBase>(type))
            parsers.push_back(Parser{nullptr, std::unique_ptr<SdrParserPlugin>(factory->New())});
    // Records each source type once, in parser order. It depends on the parsers alone, so a type
    // is listed even if no node of it was found.
    for (const Parser &parser : parsers)
        if (std::find(sourceTypes.begin(), sourceTypes.end(), parser.SourceType()) == sourceTypes.end())
            sourceTypes.push_back(parser.SourceType());

    // A result goes to the first parser that lists its discovery type. If two parsers both list
    // it, the second one does not see the result; if none does, the result is dropped.
    for (const NdrNodeDiscoveryResult &result : results) {
        for (const Parser &parser : parsers) {
            const NdrTokenVec &types = parser.DiscoveryTypes();
            if (std::find(types.begin(), types.end(), result.discoveryType) == types.end()) continue;
            // A failed parse adds no node, and the break below still ends the search, so no other
            // parser is tried for this result.
            if (SdrShaderNodeUniquePtr node = parser.Parse(result)) nodes.push_back(std::move(node));
            break;
        }
    }
}

// Returns the first match in parse order, so among nodes with the same identifier and source type
// the earliest wins. The registry keeps ownership of the node, and null means there is no match.
const SdrShaderNode *SdrRegistry::GetShaderNodeByIdentifierAndType(const TfToken &identifier,
                                                                  const TfToken &sourceType) {
    std::lock_guard<std::mutex> lock(mutex);
    DiscoverOnce();
    for (const auto &node : nodes)
        if (node->GetIdentifier() == identifier && node->GetSourceType() == sourceType) return node.get();
    return nullptr;
}

// Repeats are kept: an identifier that exists under two source types appears twice.
NdrTokenVec SdrRegistry::GetNodeIdentifiers() {
    std::lock_guard<std::mutex> lock(mutex);
    DiscoverOnce();
    NdrTokenVec identifiers;
    for (const auto &node : nodes) identifiers.push_back(node->GetIdentifier());
    return identifiers;
}

NdrTokenVec SdrRegistry::GetAllNodeSourceTypes() {
    std::lock_guard<std::mutex> lock(mutex);
    DiscoverOnce();
    return sourceTypes;
}
