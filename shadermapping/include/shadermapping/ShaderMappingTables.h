#pragma once
// The process-wide foreign-shader mapping tables: foreign node type to core
// node type, and "type:parameter" to core parameter with a scale. Both are
// filled once, on the first lookup, from the compiled-in texts, and are only
// read afterwards, so lookups take no lock.
//
// Text format, one entry per line (lines end in a line feed; tokens are split
// by whitespace as stream extraction splits words):
//     type <foreign type> <core type>
//     property <foreign type>:<foreign parameter> <core parameter> [scale]
// A line with fewer than three tokens, or whose first token is not the text's
// keyword, is ignored; there is no comment syntax. A fourth token that does
// not read as a float leaves the scale at 1. Where a key repeats, the later
// line wins. A foreign type may itself contain ':' ("arnold:image"), so a key
// is never split, only rebuilt from a type and a parameter.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvane {

// The standard string hash, usable with string views so that a lookup needs
// no std::string of its key. Deliberately not noexcept: libstdc++ then keeps
// each entry's hash beside it, as it does for std::hash<std::string>, and a
// bucket walk compares hashes instead of hashing every key it passes.
struct MappingKeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

// What one foreign parameter becomes.
struct ShaderPropertyMapping {
    std::string parameter;
    // Applied to float values (and vectors, component-wise); never to ints or
    // strings.
    float scale = 1.0f;
};

using ShaderTypeMap = std::unordered_map<std::string, std::string, MappingKeyHash, std::equal_to<>>;
using ShaderPropertyMap = std::unordered_map<std::string, ShaderPropertyMapping, MappingKeyHash, std::equal_to<>>;

// Loads the tables once per process. Concurrent first callers wait for the
// one load; a load that throws leaves the tables empty and the next caller
// tries again.
void EnsureShaderMappingTables();

// Parses the two compiled-in texts into the process-wide tables. Called by
// EnsureShaderMappingTables only: the tables are read without a lock, so
// they must not change once lookups have begun.
void LoadShaderMappingTables();

// The process-wide tables, loaded first.
const ShaderTypeMap &MappedNodeTypes();
const ShaderPropertyMap &MappedProperties();

// How many times the tables have been loaded in this process (one after the
// first lookup).
int ShaderMappingTableLoads();

// The parsers behind the load, over any text of the format above; entries
// are added to (or replace those of) the given map.
void ParseShaderTypeText(std::string_view text, ShaderTypeMap &types);
void ParseShaderPropertyText(std::string_view text, ShaderPropertyMap &properties);

} // namespace orvane
