// The type registry: names to (base, factory).
#include "tf/TfType.h"

#include <map>
#include <mutex>

namespace {
// What the registry knows of one type. The callable given to Define serves Manufacture, while the
// object given to SetFactory serves GetFactoryBase; either may be absent without affecting the
// other.
struct Definition {
    std::string base;
    TfType::Factory factory;
    std::shared_ptr<TfType::FactoryBase> object;
};
std::mutex registryMutex;
std::map<std::string, Definition> &Registry() {
    static std::map<std::string, Definition> registry;
    return registry;
}
} // namespace

// Defining a name again replaces its whole entry, including a factory object set earlier, so
// SetFactory has to follow Define.
TfType TfType::Define(const std::string &name, const std::string &base, Factory factory) {
    std::lock_guard<std::mutex> lock(registryMutex);
    Registry()[name] = Definition{base, std::move(factory), nullptr};
    TfType type;
    type.name = name;
    return type;
}

// An unknown name gives a TfType whose name was not set.
TfType TfType::FindByName(const std::string &name) {
    std::lock_guard<std::mutex> lock(registryMutex);
    TfType type;
    if (Registry().count(name)) type.name = name;
    return type;
}

// Matches the direct base by name and does not descend further. The map is sorted, so types come
// in name order and not in the order of definition.
std::vector<TfType> TfType::FindDirectlyDerived(const std::string &base) {
    std::lock_guard<std::mutex> lock(registryMutex);
    std::vector<TfType> types;
    for (const auto &[name, definition] : Registry()) {
        if (definition.base != base) continue;
        TfType type;
        type.name = name;
        types.push_back(type);
    }
    return types;
}

std::string TfType::GetBaseTypeName() const {
    std::lock_guard<std::mutex> lock(registryMutex);
    const auto it = Registry().find(name);
    return it == Registry().end() ? std::string() : it->second.base;
}

// Copies the callable out under the lock and runs it afterwards, so that it may use the registry
// itself without deadlocking. The result is null for an unknown type or one defined without a
// callable.
HfPluginBase *TfType::Manufacture() const {
    Factory factory;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        const auto it = Registry().find(name);
        if (it == Registry().end()) return nullptr;
        factory = it->second.factory;
    }
    return factory ? factory() : nullptr;
}

TfType::FactoryBase::~FactoryBase() = default;

TfType TfType::Define(const std::string &name, const std::string &base) { return Define(name, base, Factory()); }

// Does nothing if the type is not registered.
void TfType::SetFactory(std::shared_ptr<FactoryBase> factory) const {
    std::lock_guard<std::mutex> lock(registryMutex);
    const auto it = Registry().find(name);
    if (it != Registry().end()) it->second.object = std::move(factory);
}

// The pointer is borrowed from the registry and lasts until the type is defined again or given
// another factory, unless someone else shares the object.
TfType::FactoryBase *TfType::GetFactoryBase() const {
    std::lock_guard<std::mutex> lock(registryMutex);
    const auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second.object.get();
}
