#pragma once
// One connection record of a graph node: the node's parameter `param` is
// linked to `otherParam` of the node named `otherNode`. A link is filed at
// both ends, under `param` in the links of the node that holds it.

#include <string>

namespace orvane {

struct Link {
    std::string param;
    std::string otherNode;
    std::string otherParam;
};

} // namespace orvane
