#pragma once
// Finding render nodes: the UDP discovery request "ORVANE_DISCOVER:" and the
// client's local IPv4 address, sent to the discovery address; every host
// that answers (whatever the answer holds) is a node reached on TCP at the
// node port. And the TCP connection to one node.

#include "RenderCore/RemoteOptions.h"
#include "RenderCore/Internal/Remote/RemoteSocket.h"

#include <string>
#include <vector>

namespace orvane {

// The local IPv4 address used for outgoing traffic, "127.0.0.1" when it
// cannot be determined.
std::string get_local_ip(const RemoteOptions &options = {});

// The nodes that answered the discovery request, one endpoint per address
// in ascending text order, each with the node port. Passes of one request
// each, until a pass got an answer or the discovery window has passed.
// Never fails: socket errors are logged and give an empty list. Each node
// found is logged with the address and port its answer came from, which
// `answeredFrom` (when given) receives too, one per endpoint.
std::vector<net::Endpoint> get_all_ip(const RemoteOptions &options = {},
                                      std::vector<std::string> *answeredFrom = nullptr);

// An open connection to the node, or an invalid socket after logging
// "connect exception: " and the reason.
net::TcpSocket try_connect(const net::Endpoint &node, const RemoteOptions &options = {});

} // namespace orvane
