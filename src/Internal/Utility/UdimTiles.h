#pragma once
// UDIM texture sets: a texture name holding "<UDIM>" or "<udim>" stands for
// the tiles 1001 to 1990 in rows of ten (tile 1001 + u + 10 v covers uv in
// [u, u + 1) x [v, v + 1)). The texture build registers each loaded tile under
// its expanded name; texture nodes and the uber material path turn a set's
// name back into a table of slots by tile key with this one expansion.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvane {

// Tile keys k = u + 10 v from 0 to 989 stand for the tiles 1001 + k.
inline constexpr int kUdimTileKeys = 990;

// Whether a texture name is a UDIM pattern: it contains "UDIM" or "udim".
bool IsUdimName(const std::string &name) noexcept;

// The name of one tile: every "<UDIM>", then every "<udim>", replaced by the
// decimal tile number.
std::string UdimTileName(const std::string &name, uint32_t tile);

// The slots of the first `keys` tile keys of a UDIM set as `slots` holds them
// by tile name; -1 for a tile that is not registered.
std::vector<int> BuildUdimTileTable(const std::string &name, const std::unordered_map<std::string, uint32_t> &slots,
                                    int keys = kUdimTileKeys);

} // namespace orvane
