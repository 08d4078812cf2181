#pragma once
// UDIM texture sets: a texture name holding "<UDIM>" or "<udim>" stands for
// the tiles 1001 to 1990 in rows of ten (tile 1001 + u + 10 v covers uv in
// [u, u + 1) x [v, v + 1)). The texture build loads and registers each tile
// under its expanded name, the importance pass gives the tiles their levels
// of detail, and texture nodes and the uber material path turn a set's name
// back into a table of slots by tile key: all with this one expansion, so
// that they agree on the range.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvane {

// Tile keys k = u + 10 v (u 0 to 9, v 0 to 98) from 0 to 989 stand for the
// tiles 1001 + k.
inline constexpr int kUdimColumns = 10;
inline constexpr int kUdimRows = 99;
inline constexpr int kUdimTileKeys = kUdimColumns * kUdimRows;

// The tile column (or row) of a uv coordinate, truncated and kept within
// [0, count): the tile at the edge of the set continues beyond it, and a NaN
// takes tile 0.
inline int UdimTileCoordinate(float coordinate, int count) noexcept {
    if (!(coordinate >= 1.0f)) return 0;
    return coordinate < static_cast<float>(count - 1) ? static_cast<int>(coordinate) : count - 1;
}

// Whether a texture name is a UDIM pattern: it contains "UDIM" or "udim".
bool IsUdimName(const std::string &name) noexcept;

// The name of one tile: every "<UDIM>", then every "<udim>", replaced by the
// decimal tile number.
std::string UdimTileName(const std::string &name, uint32_t tile);

// Calls visit(tile name, key) for every tile key in ascending order.
template <typename Visit>
void ForEachUdimTile(const std::string &name, Visit &&visit) {
    for (int key = 0; key < kUdimTileKeys; ++key) visit(UdimTileName(name, 1001u + static_cast<uint32_t>(key)), key);
}

// The slots of the first `keys` tile keys of a UDIM set as `slots` holds them
// by tile name; -1 for a tile that is not registered.
std::vector<int> BuildUdimTileTable(const std::string &name, const std::unordered_map<std::string, uint32_t> &slots,
                                    int keys = kUdimTileKeys);

} // namespace orvane
