#pragma once
// Registry functions: code a library runs to fill a registry (its TfType
// definitions) when it is loaded, filed under the registry's key and the
// library's name. Our libraries are loaded whole, so a function runs when it
// is added.
//
//   #define TF_REGISTRY_LIBRARY_NAME "MyLibrary"
//   TF_REGISTRY_FUNCTION(TfType) { TfType::Define(...); }

#include "USD_API.h"

#include <string>
#include <vector>

class USD_API TfRegistryManager {
public:
    // Records the function under key and library and runs it.
    static bool AddFunction(const std::string &key, const std::string &library, void (*function)());
    // The libraries of the functions added under `key`, one entry per
    // function, in the order they were added.
    static std::vector<std::string> GetFunctionLibraries(const std::string &key);
};

#define TF_REGISTRY_CONCAT_(a, b) a##b
#define TF_REGISTRY_CONCAT(a, b) TF_REGISTRY_CONCAT_(a, b)
#define TF_REGISTRY_FUNCTION_NAMED_(KEY, NAME)                                                                   \
    static void NAME();                                                                                          \
    [[maybe_unused]] static const bool TF_REGISTRY_CONCAT(NAME, _added) =                                        \
        TfRegistryManager::AddFunction(#KEY, TF_REGISTRY_LIBRARY_NAME, &NAME);                                   \
    static void NAME()
#define TF_REGISTRY_FUNCTION(KEY) TF_REGISTRY_FUNCTION_NAMED_(KEY, TF_REGISTRY_CONCAT(TfRegistryFunction_, __LINE__))
