/*
 * Saves a post-process graph as text on a Maya scene node and restores it from there. Storing runs
 * from the processor through BuildBinary to a byte stream, then through base64_encode into a
 * string plug; loading takes the same steps backwards and ends in DecodeBinary. The stream carries
 * no field tags, so BuildBinary and DecodeBinary must agree on the order and width of each field,
 * and a change to one needs the same change in the other. Reads go through a Reader that tracks
 * the bytes left, so a short or damaged stream ends the load early.
 */
#include "shading/PostProcessStorage.h"

#include "nodes/StaticTables.h"

#include "Internal/Logger.h"
#include "RenderCore/PostProcessor.h"
#include "Scene/PostProcessNode.h"

#include "maya/MFnDependencyNode.h"
#include "maya/MFnTypedAttribute.h"
#include "maya/MGlobal.h"
#include "maya/MSelectionList.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace orvane::orvane_maya {

namespace {

const char *const kNodeName = "kestra_postprocess";
const char *const kData = "progressive_post_process_data";

// Shifting the bytes out lowest first keeps the stream independent of the host's byte order:
// 0x01020304 is written as 04 03 02 01, which Reader::U32 puts together again.
void Put(std::ostringstream &out, uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    out.write(reinterpret_cast<const char *>(b), 4);
}
// The bit pattern is stored, not a decimal text, so the value comes back exactly.
void Put(std::ostringstream &out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put(out, v);
}
// A length goes first and no terminator follows, so "abc" takes 4 + 3 = 7 bytes.
void Put(std::ostringstream &out, const std::string &s) {
    Put(out, static_cast<uint32_t>(s.size()));
    out.write(s.data(), static_cast<std::streamsize>(s.size()));
}

// Reads bounded by what the stream still holds.
class Reader {
public:
    // The bytes left are measured by seeking to the end and back. If a position cannot be told,
    // the count is 0 and the first U32 already fails.
    explicit Reader(std::istringstream &in) : in(in) {
        const auto at = in.tellg();
        in.seekg(0, std::ios::end);
        const auto end = in.tellg();
        in.seekg(at);
        left = at < 0 || end < at ? 0 : static_cast<uint64_t>(end - at);
    }
    bool U32(uint32_t &v) {
        unsigned char b[4];
        if (!Bytes(b, 4)) return false;
        v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    bool F32(float &f) {
        uint32_t v;
        if (!U32(v)) return false;
        std::memcpy(&f, &v, 4);
        return true;
    }
    bool String(std::string &s) {
        uint32_t n;
        // The length is compared with the bytes left before the resize; otherwise a damaged length
        // could ask for up to 4 GB.
        if (!U32(n) || n > left) return false;
        s.resize(n);
        return Bytes(s.data(), n);
    }
    bool Bytes(void *out, uint64_t n) {
        // Testing before the subtraction keeps the unsigned count from wrapping below zero.
        if (n > left) return false;
        in.read(static_cast<char *>(out), static_cast<std::streamsize>(n));
        left -= n;
        return static_cast<bool>(in);
    }

private:
    std::istringstream &in;
    uint64_t left = 0;
};

int Index(char c) {
    const auto at = base64Alphabet.find(c);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

bool FindNode(MObject &node) {
    MSelectionList list;
    if (!MGlobal::getSelectionListByName(kNodeName, list) || list.length() == 0) return false;
    return static_cast<bool>(list.getDependNode(0, node));
}

} // namespace

std::string base64_encode(const std::vector<unsigned char> &bytes) {
    std::string text;
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap for inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // Three bytes make four 6-bit indices, highest first: 77, 97, 110 give 19, 22, 5, 46.
        const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int k = 3; k >= 0; --k) text += base64Alphabet[(v >> (6 * k)) & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One byte left over gives two characters and "==", two give three and "=". The missing
        // low bits are zero: 77 alone gives indices 19 and 16.
        uint32_t v = uint32_t(bytes[i]) << 16;
        if (rest == 2) v |= uint32_t(bytes[i + 1]) << 8;
        text += base64Alphabet[(v >> 18) & 63];
        text += base64Alphabet[(v >> 12) & 63];
        text += rest == 2 ? base64Alphabet[(v >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::vector<unsigned char> base64_decode(const std::string &text) {
    std::vector<unsigned char> bytes;
    uint32_t v = 0;
    int n = 0;
    for (char c : text) {
        const int d = Index(c);
        if (c == '=' || d < 0) break;
        v = v << 6 | static_cast<uint32_t>(d);
        if (++n == 4) {
            bytes.push_back(static_cast<unsigned char>(v >> 16));
            bytes.push_back(static_cast<unsigned char>(v >> 8));
            bytes.push_back(static_cast<unsigned char>(v));
            v = 0;
            n = 0;
        }
    }
    // Two characters hold 12 bits, of which the top 8 are the byte: 19 and 16 make 1232, and 1232
    // >> 4 is 77. Three hold 18 bits, so two bytes. A single character left over cannot fill a
    // byte and is dropped.
    if (n == 2) bytes.push_back(static_cast<unsigned char>(v >> 4));
    if (n == 3) {
        bytes.push_back(static_cast<unsigned char>(v >> 10));
        bytes.push_back(static_cast<unsigned char>(v >> 2));
    }
    return bytes;
}

void BuildBinary(PostProcessor *processor, std::ostringstream &out) {
    // Collected first because the count is written ahead of the nodes and must leave out those the
    // cast rejects.
    std::vector<const PostProcessNode *> nodes;
    for (const auto &[name, node] : processor->Nodes())
        if (auto *p = dynamic_cast<const PostProcessNode *>(node.get())) nodes.push_back(p);
    Put(out, static_cast<uint32_t>(nodes.size()));
    // DecodeBinary reads this word and ignores its value, but it has to be there to keep the
    // fields after it in place.
    Put(out, uint32_t{0});
    for (const PostProcessNode *node : nodes) {
        Put(out, static_cast<uint32_t>(node->Type()));
        Put(out, node->Id());
        // Counts inputs of every type. One that is neither a float nor a float vector is written
        // as name and type alone, and the reader expects no value for it.
        Put(out, static_cast<uint32_t>(node->Inputs().size()));
        for (const auto &[name, param] : node->Inputs()) {
            Put(out, name);
            Put(out, static_cast<uint32_t>(param.type));
            if (param.type == GRAPH_DATA_FLOAT) Put(out, param.floatValue);
            // Each vector type takes four floats, so a FLOAT2 also fills 16 bytes and the reader
            // needs no size per type.
            if (param.type == GRAPH_DATA_FLOAT2 || param.type == GRAPH_DATA_FLOAT3 || param.type == GRAPH_DATA_FLOAT4)
                for (int k = 0; k < 4; ++k) Put(out, param.vectorValue[k]);
        }
    }
    Put(out, processor->RootNode() ? processor->RootName() : std::string());
}

void DecodeBinary(PostProcessor *processor, std::istringstream &in) {
    Reader r(in);
    uint32_t count = 0, reserved = 0;
    if (!r.U32(count) || !r.U32(reserved)) return;
    // The count needs no check of its own: an excessive one ends at the first read that fails.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t type = 0, params = 0;
        std::string name;
        if (!r.U32(type) || !r.String(name) || !r.U32(params)) return;
        // A node of a type this build lacks is skipped, its entries read
        // past, so that the nodes after it still load.
        GraphNode *node = type <= 2 ? processor->CreateNode(static_cast<PostProcessNodeType>(type), name) : nullptr;
        if (!node) logger::warning("stored post-process node \"{}\" has type {}, which this build lacks: skipped", name, type);
        for (uint32_t k = 0; k < params; ++k) {
            std::string param;
            uint32_t kind = 0;
            if (!r.String(param) || !r.U32(kind)) return;
            float f[4] = {0, 0, 0, 0};
            if (kind == GRAPH_DATA_FLOAT && !r.F32(f[0])) return;
            // The range test relies on the FLOAT2 to FLOAT4 enumerators being consecutive, while
            // BuildBinary names each one.
            if (kind >= GRAPH_DATA_FLOAT2 && kind <= GRAPH_DATA_FLOAT4)
                for (float &x : f)
                    if (!r.F32(x)) return;
            // Skipped only after the value has been read, so the stream stands at the next entry.
            if (!node) continue;
            if (kind == GRAPH_DATA_FLOAT) node->SetValue(param, f[0], false);
            if (kind == GRAPH_DATA_FLOAT2) node->SetValue(param, compute::float2{f[0], f[1]}, false);
            if (kind == GRAPH_DATA_FLOAT3) node->SetValue(param, compute::float3{f[0], f[1], f[2]}, false);
            if (kind == GRAPH_DATA_FLOAT4) node->SetValue(param, compute::float4{f[0], f[1], f[2], f[3]}, false);
        }
    }
    std::string root;
    // Reached only when all nodes were read; a stream cut short leaves the processor's root as it
    // was.
    if (r.String(root)) processor->SetRoot(root);
}

void StorePostProcessorInScene(PostProcessor *processor) {
    MObject node;
    // The attributes are added only along with a new node; a node found by name is expected to
    // have them.
    if (!FindNode(node)) {
        node = MFnDependencyNode().create("network", kNodeName);
        MFnDependencyNode fn(node);
        MFnTypedAttribute typed;
        fn.addAttribute(typed.create(kData, "ppd", MFnData::kString));
        fn.addAttribute(typed.create("oneshot_post_process_data", "opd", MFnData::kString));
    }
    std::ostringstream out;
    BuildBinary(processor, out);
    const std::string bytes = out.str();
    // The raw bytes contain zeros, the second word for one, and c_str() would end the string at
    // the first; base64 text has none.
    MFnDependencyNode(node).findPlug(kData, true).setString(
        MString((base64_encode(std::vector<unsigned char>(bytes.begin(), bytes.end()))).c_str()));
}

// With no node, plug or text the processor stays untouched. Otherwise the decoded nodes are added
// without clearing it first.
void ParsePostProcessorFromScene(PostProcessor *processor) {
    MObject node;
    if (!FindNode(node)) return;
    MPlug plug = MFnDependencyNode(node).findPlug(kData, true);
    if (plug.isNull()) return;
    const std::string text = plug.asString().asChar();
    if (text.empty()) return;
    const std::vector<unsigned char> bytes = base64_decode(text);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    DecodeBinary(processor, in);
}

} // namespace orvane::orvane_maya
