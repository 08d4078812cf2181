#pragma once
// The node list "render_nodes.txt": one render node per line, "host" or
// "host:port" (port 8080 when none is given). Leading blanks, tabs and line
// ends are skipped, as are empty lines and lines starting with "#"; text
// after the port number is ignored ("nodeC:9001 spare box" is nodeC, 9001).
//
// The file is read beside the core library, like "renderer.ini", and never
// from the process's current folder: a file dropped into a project folder
// must not redirect a user's renders to another machine.

#include "RenderCore/Internal/Remote/RemoteSocket.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::remote {

inline constexpr const char *kNodeListFileName = "render_nodes.txt";
inline constexpr uint16_t kDefaultNodePort = 8080;

// The library folder joined with "render_nodes.txt".
std::string DefaultNodeListPath();

// The entries of a node list text, in order. A port that holds no digits
// throws std::invalid_argument; one outside 1 to 65535 throws
// std::out_of_range (both naming the line), so a typing error can never send
// the scene to a port nobody meant.
std::vector<net::Endpoint> ParseNodeListText(const std::string &text, uint16_t defaultPort = kDefaultNodePort);

// The entries of the node list file at `path`. Logs "failed to open " and the
// path and returns nothing when the file cannot be read; logs "parsed N nodes
// from " and the path otherwise. Throws as ParseNodeListText.
std::optional<std::vector<net::Endpoint>> ParseNodeListFile(const std::string &path,
                                                            uint16_t defaultPort = kDefaultNodePort);

} // namespace orvane::remote
