#pragma once
// The viewer's post-process graph kept inside the Maya scene: a small byte
// stream (nodes in name order with their float parameters, then the root
// name), as base64 text in a string attribute of the node
// "kestra_postprocess".

#include <sstream>
#include <string>
#include <vector>

namespace orvane {
class PostProcessor;
}

namespace orvane::orvane_maya {

std::string base64_encode(const std::vector<unsigned char> &bytes);
// Stops at the first "=" or character outside the alphabet.
std::vector<unsigned char> base64_decode(const std::string &text);
void BuildBinary(PostProcessor *processor, std::ostringstream &stream);
// Reads nodes into the processor until the stream ends; a count or length
// that the remaining bytes cannot hold ends the reading, keeping what was
// read before it.
void DecodeBinary(PostProcessor *processor, std::istringstream &stream);
// On Maya's main thread: the graph into the scene node (made when missing),
// and the scene node's graph into the processor.
void StorePostProcessorInScene(PostProcessor *processor);
void ParsePostProcessorFromScene(PostProcessor *processor);

} // namespace orvane::orvane_maya
