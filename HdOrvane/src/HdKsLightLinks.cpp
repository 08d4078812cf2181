#include "HdKsLightLinks.h"

#include "Scene/Curve.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"

#include <algorithm>
#include <map>

namespace HdKsLightLinks {

void Apply(orvane::Scene &scene, const std::unordered_map<std::string, std::vector<std::string>> &categories,
           const std::unordered_map<std::string, std::string> &lightLinks) {
    // One set per distinct (sorted) list of categories, numbered in the
    // order of the lists, so that the names do not depend on hash order.
    std::map<std::vector<std::string>, std::string> sets;
    std::map<std::string, std::vector<std::string>> sorted;
    for (const auto &[id, list] : categories) {
        std::vector<std::string> key = list;
        std::sort(key.begin(), key.end());
        key.erase(std::unique(key.begin(), key.end()), key.end());
        sorted[id] = key;
        if (!key.empty()) sets.emplace(key, std::string());
    }
    size_t next = 0;
    for (auto &[key, name] : sets) name = "hd_link_" + std::to_string(next++);
    for (const auto &[id, key] : sorted) {
        const std::string set = key.empty() ? std::string("default") : sets.at(key);
        if (auto mesh = scene.GetMesh(id)) mesh->auxiliaryName = set;
        if (auto curve = scene.GetCurve(id)) curve->auxiliaryName = set;
    }
    for (const auto &[lightId, collection] : lightLinks) {
        const auto light = scene.GetLight(lightId);
        if (!light) continue;
        light->excludeSets.clear();
        if (collection.empty()) continue;
        // Uncategorised geometry belongs to no collection: a linked light
        // leaves it unlit, as it leaves every set outside its collection.
        light->excludeSets.insert("default");
        for (const auto &[key, name] : sets)
            if (!std::binary_search(key.begin(), key.end(), collection)) light->excludeSets.insert(name);
    }
}

} // namespace HdKsLightLinks
