// Registry functions by key, in the order libraries added them.
#include "tf/TfRegistryManager.h"

#include <map>
#include <mutex>

namespace {
std::mutex functionsMutex;
// Built on first use, so a library that adds a function from a static initialiser finds the map
// ready.
std::map<std::string, std::vector<std::string>> &Functions() {
    static std::map<std::string, std::vector<std::string>> functions;
    return functions;
}
} // namespace

bool TfRegistryManager::AddFunction(const std::string &key, const std::string &library, void (*function)()) {
    {
        std::lock_guard<std::mutex> lock(functionsMutex);
        Functions()[key].push_back(library);
    }
    // Called after the lock is released, because the mutex is not recursive and a function that
    // adds another would deadlock.
    function();
    return true;
}

// Looks up with find so that asking for an unknown key adds no entry.
std::vector<std::string> TfRegistryManager::GetFunctionLibraries(const std::string &key) {
    std::lock_guard<std::mutex> lock(functionsMutex);
    const auto it = Functions().find(key);
    return it == Functions().end() ? std::vector<std::string>() : it->second;
}
