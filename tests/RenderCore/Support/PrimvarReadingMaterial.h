#pragma once
// A surface material whose graph reads the given primitive variables, for the
// geometry build tests (which bind only the primvars a material reads).

#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/PrimvarAccessNode.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace orvane::test {

class PrimvarReader : public PrimvarAccessNode {
public:
    PrimvarReader(std::string name, std::vector<std::string> reads)
        : PrimvarAccessNode{std::move(name)}, reads{std::move(reads)} {}
    const std::string &TypeToken() const override {
        static const std::string token = "test_primvar_reader";
        return token;
    }
    void GetPrimvarNames(std::unordered_set<std::string> &names) const override {
        names.insert(reads.begin(), reads.end());
    }

private:
    std::vector<std::string> reads;
};

// With `surfaceRoot`, a "standard_surface" node is the graph's root.
class ReadingMaterial : public GraphMaterial {
public:
    ReadingMaterial(const std::string &name, std::vector<std::string> reads, bool surfaceRoot = false)
        : GraphMaterial{name} {
        nodes["reader"] = std::make_unique<PrimvarReader>("reader", std::move(reads));
        if (surfaceRoot) {
            CreateNode("standard_surface", "surface");
            SetRoot("surface");
        }
    }
};

} // namespace orvane::test
