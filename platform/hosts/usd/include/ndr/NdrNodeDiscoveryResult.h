/*
 * Carries one definition from discovery to parsing as a plain value. The constructor copies every
 * argument, so a result stays valid after the plug-in's own strings are gone.
 */
#pragma once
// What a discovery plug-in tells the registry of one node definition, before
// a parser plug-in turns it into a node.

#include "ndr/NdrTypes.h"

#include <string>
#include <vector>

struct NdrNodeDiscoveryResult {
    // Several neighbouring parameters share a type, such as family, discoveryType and sourceType,
    // so a swapped pair compiles without complaint. Check the order at each call.
    NdrNodeDiscoveryResult(const TfToken &identifier, const NdrVersion &version, const std::string &name,
                           const TfToken &family, const TfToken &discoveryType, const TfToken &sourceType,
                           const std::string &uri, const std::string &resolvedUri,
                           const std::string &sourceCode = std::string(), const NdrTokenMap &metadata = {},
                           const std::string &blindData = std::string(), const TfToken &subIdentifier = TfToken())
        : identifier(identifier), version(version), name(name), family(family), discoveryType(discoveryType),
          sourceType(sourceType), uri(uri), resolvedUri(resolvedUri), sourceCode(sourceCode), metadata(metadata),
          blindData(blindData), subIdentifier(subIdentifier) {}

    TfToken identifier;
    NdrVersion version;
    std::string name;
    TfToken family;
    // Selects the parser: it must match an entry of some parser's GetDiscoveryTypes, or the result
    // yields no node.
    TfToken discoveryType;
    TfToken sourceType;
    std::string uri;
    std::string resolvedUri;
    std::string sourceCode;
    NdrTokenMap metadata;
    std::string blindData;
    TfToken subIdentifier;
};
using NdrNodeDiscoveryResultVec = std::vector<NdrNodeDiscoveryResult>;
