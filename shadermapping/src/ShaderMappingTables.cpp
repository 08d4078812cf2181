#include "shadermapping/ShaderMappingTables.h"

#include "shadermapping/ShaderMappingTexts.h"

#include <atomic>
#include <mutex>
#include <sstream>

namespace orvane {

namespace {

struct Tables {
    ShaderTypeMap types;
    ShaderPropertyMap properties;
};

// Function-local so that a lookup from another library's static initializer
// still finds the tables constructed.
Tables &ProcessTables() {
    static Tables tables;
    return tables;
}

std::once_flag loadOnce;
// Set once the load has finished, so that every later lookup costs one
// acquire load instead of a trip through call_once.
std::atomic<bool> loaded{false};
std::atomic<int> loads{0};

// Calls `entry` with the line stream of every line, positioned after a first
// token equal to `keyword` (stream extraction skips leading blanks and
// splits words as the format says).
template <typename Entry>
void ForEachEntry(std::string_view text, const char *keyword, Entry entry) {
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        std::istringstream tokens(line);
        std::string first, key, value;
        if (!(tokens >> first >> key >> value) || first != keyword)
            continue;
        entry(std::move(key), std::move(value), tokens);
    }
}

} // namespace

void ParseShaderTypeText(std::string_view text, ShaderTypeMap &types) {
    ForEachEntry(text, "type", [&](std::string key, std::string value, std::istringstream &) {
        types[std::move(key)] = std::move(value);
    });
}

void ParseShaderPropertyText(std::string_view text, ShaderPropertyMap &properties) {
    ForEachEntry(text, "property", [&](std::string key, std::string value, std::istringstream &rest) {
        ShaderPropertyMapping mapping{std::move(value), 1.0f};
        // A failed extraction writes 0, hence the separate variable.
        float scale = 0.0f;
        if (rest >> scale)
            mapping.scale = scale;
        properties[std::move(key)] = std::move(mapping);
    });
}

void LoadShaderMappingTables() {
    // Parsed aside and moved in whole, so that a throwing parse leaves the
    // tables as they were.
    ShaderTypeMap types;
    ShaderPropertyMap properties;
    ParseShaderTypeText(shaderMappingTypeText, types);
    ParseShaderPropertyText(shaderMappingPropertyText, properties);
    Tables &tables = ProcessTables();
    tables.types = std::move(types);
    tables.properties = std::move(properties);
    loads.fetch_add(1, std::memory_order_relaxed);
}

void EnsureShaderMappingTables() {
    if (loaded.load(std::memory_order_acquire))
        return;
    std::call_once(loadOnce, [] {
        LoadShaderMappingTables();
        loaded.store(true, std::memory_order_release);
    });
}

const ShaderTypeMap &MappedNodeTypes() {
    EnsureShaderMappingTables();
    return ProcessTables().types;
}

const ShaderPropertyMap &MappedProperties() {
    EnsureShaderMappingTables();
    return ProcessTables().properties;
}

int ShaderMappingTableLoads() { return loads.load(std::memory_order_relaxed); }

} // namespace orvane
