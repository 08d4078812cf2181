/*
 * Turns the name of a tile set into the names of its single tiles and looks each up in a map of
 * slots, which gives a table indexed by tile key.
 */
#include "Internal/Utility/UdimTiles.h"

#include <algorithm>

namespace orvane {

bool IsUdimName(const std::string &name) noexcept {
    return name.find("UDIM") != std::string::npos || name.find("udim") != std::string::npos;
}

std::string UdimTileName(const std::string &name, uint32_t tile) {
    std::string result = name;
    const std::string number = std::to_string(tile);
    for (const char *token : {"<UDIM>", "<udim>"}) {
        const std::string t{token};
        // The search resumes behind the inserted digits, so each step consumes one token. A name
        // without a bracketed token comes back unchanged.
        for (size_t at = result.find(t); at != std::string::npos; at = result.find(t, at + number.size()))
            result.replace(at, t.size(), number);
    }
    return result;
}

std::vector<int> BuildUdimTileTable(const std::string &name, const std::unordered_map<std::string, uint32_t> &slots,
                                    int keys) {
    // A negative count gives an empty table.
    std::vector<int> table(static_cast<size_t>(std::clamp(keys, 0, kUdimTileKeys)), -1);
    ForEachUdimTile(name, [&](const std::string &tile, int key) {
        // The walk visits every key even for a shorter table; this test keeps the write inside it.
        if (static_cast<size_t>(key) >= table.size()) return;
        const auto found = slots.find(tile);
        if (found != slots.end()) table[static_cast<size_t>(key)] = static_cast<int>(found->second);
    });
    return table;
}

} // namespace orvane
