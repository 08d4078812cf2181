/*
 * Parses a PLY header into a list of elements, then reads the body in one pass and collects the
 * requested float32 properties. ParseHeader comes first, RequestFloatProperties then resolves
 * names to indices, and Read fills each request's values from the stream, which must stand right
 * behind the header. Elements nobody asked for are read too, because the data of the next one
 * starts where they end. Binary elements of fixed size go through in chunks, those with lists
 * property by property, and ASCII ones token by token. Errors leave through Fail as exceptions.
 */
#include "Scene/Files/PlyReader.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace orvane {

namespace {

// Bounds the whole header, not a line, so a large file without line breaks is given up early.
constexpr size_t kMaxHeaderBytes = 1 << 20;
constexpr size_t kChunkBytes = 1 << 20;

// Being noreturn, it lets callers go on after a failed check without a return of their own.
[[noreturn]] void Fail(const std::string &message) { throw std::runtime_error("PLY: " + message); }

// Splits at runs of whitespace, so repeated blanks or tabs do not matter and a blank line gives an
// empty list.
std::vector<std::string> Tokens(const std::string &line) {
    std::vector<std::string> tokens;
    std::istringstream stream(line);
    for (std::string token; stream >> token;) tokens.push_back(token);
    return tokens;
}

// Accepts the old C-like names and the sized ones, in lower case only. `type` is left untouched
// when the name is unknown.
bool ParseType(const std::string &name, PlyReader::Type &type) {
    using Type = PlyReader::Type;
    static const struct {
        const char *name;
        Type type;
    } kTypes[] = {{"char", Type::Int8},     {"int8", Type::Int8},      {"uchar", Type::UInt8},
                  {"uint8", Type::UInt8},   {"short", Type::Int16},    {"int16", Type::Int16},
                  {"ushort", Type::UInt16}, {"uint16", Type::UInt16},  {"int", Type::Int32},
                  {"int32", Type::Int32},   {"uint", Type::UInt32},    {"uint32", Type::UInt32},
                  {"float", Type::Float32}, {"float32", Type::Float32}, {"double", Type::Float64},
                  {"float64", Type::Float64}};
    for (const auto &entry : kTypes) {
        if (name == entry.name) {
            type = entry.type;
            return true;
        }
    }
    return false;
}

// Gives the sized name whatever the file used, so a property declared as "uchar" appears in
// messages as "uint8".
const char *TypeName(PlyReader::Type type) {
    switch (type) {
    case PlyReader::Type::Int8: return "int8";
    case PlyReader::Type::UInt8: return "uint8";
    case PlyReader::Type::Int16: return "int16";
    case PlyReader::Type::UInt16: return "uint16";
    case PlyReader::Type::Int32: return "int32";
    case PlyReader::Type::UInt32: return "uint32";
    case PlyReader::Type::Float32: return "float32";
    case PlyReader::Type::Float64: return "float64";
    }
    return "?";
}

bool IsInteger(PlyReader::Type type) {
    return type != PlyReader::Type::Float32 && type != PlyReader::Type::Float64;
}

// One header line without its terminator ("\n" or "\r\n"); false at the end of
// the stream before any character.
bool ReadLine(std::istream &in, std::string &line, size_t &headerBytes) {
    line.clear();
    for (;;) {
        // Reading character by character leaves the stream exactly behind the line break. After
        // end_header that is the first byte of the body, which a buffered reader of its own could
        // swallow.
        const int c = in.get();
        // A last line without a line break still counts as a line.
        if (c == std::char_traits<char>::eof()) return !line.empty();
        if (++headerBytes > kMaxHeaderBytes) Fail("header is longer than 1 MiB; not a PLY file or damaged");
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// Reads `size` bytes or fails naming the element and item being read.
void ReadExactly(std::istream &in, char *out, size_t size, const std::string &element, uint64_t item) {
    // The count of bytes delivered decides, not the stream state, and a size of 0 (an empty list)
    // passes.
    in.read(out, static_cast<std::streamsize>(size));
    if (static_cast<size_t>(in.gcount()) != size)
        Fail("data ends early in element '" + element + "' at item " + std::to_string(item));
}

// The integer of type T stored at `bytes`, its bytes in file order.
template <typename T>
int64_t LoadInteger(const char *bytes, bool swap) {
    // The bytes go through a local buffer because they may be unaligned in the source and must be
    // reversed without changing it. For example, a big-endian uint32 00 00 00 03 becomes 03 00 00
    // 00 on a little-endian host, which loads as 3.
    char buffer[sizeof(T)];
    std::memcpy(buffer, bytes, sizeof(T));
    if (swap) std::reverse(buffer, buffer + sizeof(T));
    T value;
    std::memcpy(&value, buffer, sizeof(T));
    return value;
}

// The integer value of a binary list count, any integer type, in file order.
uint64_t DecodeCount(const char *bytes, PlyReader::Type type, bool swap) {
    int64_t value = 0;
    switch (type) {
    case PlyReader::Type::Int8: value = LoadInteger<int8_t>(bytes, swap); break;
    case PlyReader::Type::UInt8: value = LoadInteger<uint8_t>(bytes, swap); break;
    case PlyReader::Type::Int16: value = LoadInteger<int16_t>(bytes, swap); break;
    case PlyReader::Type::UInt16: value = LoadInteger<uint16_t>(bytes, swap); break;
    case PlyReader::Type::Int32: value = LoadInteger<int32_t>(bytes, swap); break;
    case PlyReader::Type::UInt32: value = LoadInteger<uint32_t>(bytes, swap); break;
    default: break;
    }
    // A negative count becomes the largest uint64, which the caller's range check then refuses. An
    // int8 byte FF, for instance, is -1 and ends up as an invalid length.
    return value < 0 ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(value);
}

// The whole token must be a number of the declared type: "12abc" fails because parsing stops
// before the end. `value` is a double, which holds every integer of up to 32 bits exactly.
bool ParseNumber(const std::string &token, PlyReader::Type type, double &value) {
    const char *first = token.data();
    const char *last = first + token.size();
    if (!IsInteger(type)) {
        if (type == PlyReader::Type::Float32) {
            // Parsed straight to float, so the text is rounded once; going through double could
            // round twice.
            float f = 0.0f;
            const auto result = std::from_chars(first, last, f);
            if (result.ec != std::errc() || result.ptr != last) return false;
            value = f;
        } else {
            const auto result = std::from_chars(first, last, value);
            if (result.ec != std::errc() || result.ptr != last) return false;
        }
        return true;
    }
    // Parsed wide first and then checked against the type's range: as uint8, "255" passes while
    // "256" and "-1" fail.
    int64_t v = 0;
    const auto result = std::from_chars(first, last, v);
    if (result.ec != std::errc() || result.ptr != last) return false;
    int64_t lo = 0, hi = 0;
    switch (type) {
    case PlyReader::Type::Int8: lo = INT8_MIN; hi = INT8_MAX; break;
    case PlyReader::Type::UInt8: lo = 0; hi = UINT8_MAX; break;
    case PlyReader::Type::Int16: lo = INT16_MIN; hi = INT16_MAX; break;
    case PlyReader::Type::UInt16: lo = 0; hi = UINT16_MAX; break;
    case PlyReader::Type::Int32: lo = INT32_MIN; hi = INT32_MAX; break;
    default: lo = 0; hi = UINT32_MAX; break;
    }
    if (v < lo || v > hi) return false;
    value = static_cast<double>(v);
    return true;
}

} // namespace

// Sizes as stored in a binary file, where values follow one another without padding; the offsets
// and strides of the binary reader are built from them.
size_t PlyReader::TypeSize(Type type) noexcept {
    switch (type) {
    case Type::Int8:
    case Type::UInt8: return 1;
    case Type::Int16:
    case Type::UInt16: return 2;
    case Type::Int32:
    case Type::UInt32:
    case Type::Float32: return 4;
    case Type::Float64: return 8;
    }
    return 0;
}

// Reads up to and including the end_header line and leaves the stream at the body. Parsing again
// drops the earlier elements and requests, so request indices handed out before no longer apply.
void PlyReader::ParseHeader(std::istream &in) {
    elements.clear();
    requests.clear();
    // Set to true only at the very end, so after a header that fails midway both
    // RequestFloatProperties and Read refuse to work.
    headerParsed = false;

    size_t headerBytes = 0;
    std::string line;
    if (!ReadLine(in, line, headerBytes) || line != "ply") Fail("not a PLY file (the first line is not \"ply\")");

    bool haveFormat = false;
    size_t lineNumber = 1;
    for (;;) {
        if (!ReadLine(in, line, headerBytes)) Fail("the header ends without \"end_header\"");
        ++lineNumber;
        const std::vector<std::string> tokens = Tokens(line);
        const std::string where = "header line " + std::to_string(lineNumber) + " \"" + line + "\"";
        if (tokens.empty()) Fail("empty " + where);
        const std::string &keyword = tokens[0];
        // Handled before the check for a format line, so comments may stand above it.
        if (keyword == "comment" || keyword == "obj_info") continue;
        if (keyword == "end_header") {
            if (tokens.size() != 1) Fail("unexpected text after end_header in " + where);
            break;
        }
        if (keyword == "format") {
            if (haveFormat) Fail("second format line in " + where);
            if (!elements.empty()) Fail("format line after the first element in " + where);
            if (tokens.size() != 3) Fail("malformed " + where + ": expected \"format <type> 1.0\"");
            if (tokens[1] == "ascii") format = Format::Ascii;
            else if (tokens[1] == "binary_little_endian") format = Format::BinaryLittleEndian;
            else if (tokens[1] == "binary_big_endian") format = Format::BinaryBigEndian;
            else Fail("unknown format '" + tokens[1] + "' in " + where);
            if (tokens[2] != "1.0") Fail("unsupported version '" + tokens[2] + "' in " + where);
            haveFormat = true;
            continue;
        }
        // From here on a format is known, so no element or property is accepted ahead of it.
        if (!haveFormat) Fail("missing format line before " + where);
        if (keyword == "element") {
            if (tokens.size() != 3) Fail("malformed " + where + ": expected \"element <name> <count>\"");
            Element element;
            element.name = tokens[1];
            const std::string &count = tokens[2];
            const auto result = std::from_chars(count.data(), count.data() + count.size(), element.count);
            if (result.ec != std::errc() || result.ptr != count.data() + count.size())
                Fail("invalid element count '" + count + "' in " + where);
            // Lookup by name returns the first match, so a second element of the same name could
            // never be requested.
            if (FindElement(element.name)) Fail("element '" + element.name + "' declared twice in " + where);
            elements.push_back(std::move(element));
            continue;
        }
        if (keyword == "property") {
            if (elements.empty()) Fail("property before any element in " + where);
            Property property;
            // The word "list" at this place selects the five-token form. A three-token line such
            // as "property list x" is reported as malformed rather than as an unknown type "list".
            if (tokens.size() == 5 && tokens[1] == "list") {
                property.isList = true;
                if (!ParseType(tokens[2], property.countType)) Fail("unknown type '" + tokens[2] + "' in " + where);
                // The count drives how many values are skipped, and DecodeCount handles integer
                // types only.
                if (!IsInteger(property.countType)) Fail("list count type must be an integer type in " + where);
                if (!ParseType(tokens[3], property.type)) Fail("unknown type '" + tokens[3] + "' in " + where);
                property.name = tokens[4];
            } else if (tokens.size() == 3 && tokens[1] != "list") {
                if (!ParseType(tokens[1], property.type)) Fail("unknown type '" + tokens[1] + "' in " + where);
                property.name = tokens[2];
            } else {
                Fail("malformed " + where + ": expected \"property <type> <name>\" or "
                     "\"property list <count type> <type> <name>\"");
            }
            // A property belongs to the element declared last, and its position in that element's
            // list is its place in the data.
            Element &element = elements.back();
            for (const Property &other : element.properties)
                if (other.name == property.name)
                    Fail("property '" + property.name + "' declared twice in element '" + element.name + "'");
            element.properties.push_back(std::move(property));
            continue;
        }
        Fail("unknown keyword '" + keyword + "' in " + where);
    }
    // Reached without a format when only comments stand between "ply" and end_header.
    if (!haveFormat) Fail("the header has no format line");
    headerParsed = true;
}

// The pointer leads into `elements` and holds only until that vector changes.
const PlyReader::Element *PlyReader::FindElement(const std::string &name) const noexcept {
    for (const Element &element : elements)
        if (element.name == name) return &element;
    return nullptr;
}

// Turns names into property indices and returns the request's own index. On an element with x, y
// and z, asking for "x" and "z" stores the indices 0 and 2. Only float32 scalars are accepted, and
// the binary reader depends on it: it copies four bytes per requested property and drops list
// contents.
size_t PlyReader::RequestFloatProperties(const std::string &elementName, const std::vector<std::string> &names) {
    if (!headerParsed) Fail("properties requested before the header was read");
    const Element *element = FindElement(elementName);
    if (!element) Fail("the file has no element '" + elementName + "'");
    Request request;
    // Kept as an index into `elements`, found from the pointer's distance to the first one.
    request.element = static_cast<size_t>(element - elements.data());
    for (const std::string &name : names) {
        const auto found = std::find_if(element->properties.begin(), element->properties.end(),
                                        [&](const Property &p) { return p.name == name; });
        if (found == element->properties.end())
            Fail("element '" + elementName + "' has no property '" + name + "'");
        if (found->isList) Fail("property '" + name + "' of element '" + elementName + "' is a list; float32 expected");
        if (found->type != Type::Float32)
            Fail("property '" + name + "' of element '" + elementName + "' is " + TypeName(found->type) +
                 "; float32 expected");
        request.properties.push_back(static_cast<size_t>(found - element->properties.begin()));
    }
    requests.push_back(std::move(request));
    return requests.size() - 1;
}

// Measures what is left of the stream, resets the requests and then visits the elements in header
// order, which is the order of their data.
void PlyReader::Read(std::istream &in) {
    if (!headerParsed) Fail("body read before the header");
    // Bytes left in the stream, when it can tell; -1 when it cannot.
    int64_t remaining = -1;
    const std::streampos start = in.tellg();
    // Jumps to the end and back to learn the size; a stream that cannot seek leaves `remaining` at
    // -1 and is read without the size checks.
    if (start != std::streampos(-1) && in.seekg(0, std::ios::end)) {
        const std::streampos end = in.tellg();
        in.seekg(start);
        if (end != std::streampos(-1)) remaining = static_cast<int64_t>(end - start);
    }
    // A failed probe sets error bits that would make every following read fail.
    in.clear();

    for (Request &request : requests) {
        // The count comes from the header, so it is set even for an element that has no data to
        // read. Clearing the values keeps a repeated call from appending to the earlier result.
        request.count = elements[request.element].count;
        request.values.clear();
    }
    for (size_t e = 0; e < elements.size(); ++e) {
        if (format == Format::Ascii) ReadAsciiElement(in, e);
        else ReadBinaryElement(in, e, remaining);
    }
}

// `remaining` is shared by all elements of the body: each call takes off what it consumed, so the
// next is checked against the bytes really left.
void PlyReader::ReadBinaryElement(std::istream &in, size_t elementIndex, int64_t &remaining) {
    const Element &element = elements[elementIndex];
    // Bytes are reversed when file and host disagree: a big-endian file on a little-endian host
    // gives true != false, so swap is true.
    const bool swap = (format == Format::BinaryBigEndian) != (std::endian::native == std::endian::big);

    std::vector<size_t> offsets;
    size_t stride = 0;
    bool hasLists = false;
    for (const Property &p : element.properties) {
        // Properties x, y, z (float32) and red (uint8) get the offsets 0, 4, 8 and 12 and a stride
        // of 13. These offsets serve only elements without lists.
        offsets.push_back(stride);
        if (p.isList) hasLists = true;
        else stride += TypeSize(p.type);
    }

    // The requests on this element, with the byte offsets of their properties.
    struct Target {
        Request *request;
        std::vector<size_t> properties;
    };
    std::vector<Target> targets;
    for (Request &request : requests)
        if (request.element == elementIndex) targets.push_back({&request, request.properties});

    // Appends one item's requested values to every target, in the order the names were requested,
    // so the values of an item stay together. The memcpy is needed because a stride such as 13
    // leaves floats unaligned.
    const auto take = [&](const char *item, const std::vector<size_t> &itemOffsets) {
        for (Target &target : targets) {
            for (size_t p : target.properties) {
                char bytes[4];
                std::memcpy(bytes, item + itemOffsets[p], 4);
                if (swap) std::reverse(bytes, bytes + 4);
                float value;
                std::memcpy(&value, bytes, 4);
                target.request->values.push_back(value);
            }
        }
    };

    if (!hasLists) {
        // An element without properties takes no bytes, and a stride of 0 must not reach the
        // divisions below.
        if (stride == 0 || element.count == 0) return;
        // Dividing the limit instead of multiplying the count keeps the test itself from
        // overflowing; past it, count times stride fits an int64.
        if (element.count > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) / stride)
            Fail("element '" + element.name + "' announces too many items (" + std::to_string(element.count) + ")");
        const int64_t needed = static_cast<int64_t>(element.count * stride);
        if (remaining >= 0 && needed > remaining)
            Fail("data ends early: element '" + element.name + "' needs " + std::to_string(needed) +
                 " bytes, the file holds " + std::to_string(remaining) + " more");
        // Memory is reserved for the full count only once the stream is known to hold that many
        // bytes; otherwise the vectors grow as data arrives.
        if (remaining >= 0) {
            for (Target &target : targets) target.request->values.reserve(element.count * target.properties.size());
            remaining -= needed;
        }
        // Whole items only: a stride of 13 gives 1048576 / 13 = 80659 items a chunk. An item
        // larger than a chunk gives 0, which the max lifts to 1 so that the loop advances.
        const uint64_t chunkItems = std::max<uint64_t>(1, kChunkBytes / stride);
        std::vector<char> chunk;
        for (uint64_t first = 0; first < element.count; first += chunkItems) {
            const uint64_t items = std::min(chunkItems, element.count - first);
            chunk.resize(items * stride);
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            // The item named is the first incomplete one: with first = 80659 and 30 bytes
            // delivered at a stride of 13, it is 80659 + 2 = 80661.
            if (static_cast<size_t>(in.gcount()) != chunk.size())
                Fail("data ends early in element '" + element.name + "' at item " +
                     std::to_string(first + static_cast<uint64_t>(in.gcount()) / stride) + " of " +
                     std::to_string(element.count));
            // Without targets the chunks are still read, to bring the stream to the next element.
            if (!targets.empty())
                for (uint64_t i = 0; i < items; ++i) take(chunk.data() + i * stride, offsets);
        }
        return;
    }

    // Items of varying size: read property by property. Requested properties
    // are never lists, so only scalar bytes are kept.
    std::vector<char> item;
    // Rewritten for each item as its scalars are packed into `item`. Entries of list properties
    // stay 0 and are not looked up.
    std::vector<size_t> itemOffsets(element.properties.size());
    std::vector<char> skip;
    int64_t consumed = 0;
    for (uint64_t i = 0; i < element.count; ++i) {
        item.clear();
        for (size_t p = 0; p < element.properties.size(); ++p) {
            const Property &property = element.properties[p];
            if (!property.isList) {
                itemOffsets[p] = item.size();
                item.resize(item.size() + TypeSize(property.type));
                // The address is taken after the resize, which may have moved the buffer.
                ReadExactly(in, item.data() + itemOffsets[p], TypeSize(property.type), element.name, i);
                consumed += TypeSize(property.type);
                continue;
            }
            // Wide enough for every count type, the largest of which takes 4 bytes.
            char countBytes[8];
            ReadExactly(in, countBytes, TypeSize(property.countType), element.name, i);
            const uint64_t count = DecodeCount(countBytes, property.countType, swap);
            const size_t itemSize = TypeSize(property.type);
            // The 32-bit limit comes first: it catches the marker for negative counts and keeps
            // count times item size well inside an int64.
            if (count > std::numeric_limits<uint32_t>::max() ||
                (remaining >= 0 && static_cast<int64_t>(count * itemSize) > remaining - consumed))
                Fail("list '" + property.name + "' of element '" + element.name + "' at item " + std::to_string(i) +
                     " has an invalid length");
            // List contents are read only to get past them. A uint8 count of 3 with int32 values
            // takes 1 + 12 bytes, and `consumed` grows by 13.
            skip.resize(count * itemSize);
            ReadExactly(in, skip.data(), skip.size(), element.name, i);
            consumed += TypeSize(property.countType) + skip.size();
        }
        take(item.data(), itemOffsets);
    }
    // An unknown size must stay -1, since the checks take any value from 0 up as a real one.
    if (remaining >= 0) remaining -= consumed;
}

// Reads tokens separated by any whitespace, so line breaks carry no meaning and an item may span
// several lines.
void PlyReader::ReadAsciiElement(std::istream &in, size_t elementIndex) {
    const Element &element = elements[elementIndex];
    if (element.properties.empty() || element.count == 0) return;

    for (Request &request : requests) {
        if (request.element != elementIndex) continue;
        // The announced count is not checked against the data here, so the reservation stops at
        // 65536 items; larger elements grow as they are read.
        request.values.reserve(std::min<uint64_t>(element.count, 1 << 16) * request.properties.size());
    }

    std::string token;
    // One slot per property, overwritten by each item; slots of lists stay 0, and no request
    // refers to them.
    std::vector<float> itemValues(element.properties.size());
    const auto next = [&](const Property &property, uint64_t i, double &value) {
        if (!(in >> token)) Fail("data ends early in element '" + element.name + "' at item " + std::to_string(i));
        if (!ParseNumber(token, property.type, value))
            Fail("invalid " + std::string(TypeName(property.type)) + " value '" + token + "' for property '" +
                 property.name + "' of element '" + element.name + "' at item " + std::to_string(i));
    };
    for (uint64_t i = 0; i < element.count; ++i) {
        for (size_t p = 0; p < element.properties.size(); ++p) {
            const Property &property = element.properties[p];
            double value = 0.0;
            if (!property.isList) {
                next(property, i, value);
                itemValues[p] = static_cast<float>(value);
                continue;
            }
            // The copy carries the count's type, so the token is parsed as that type while an
            // error still names the property.
            Property countProperty = property;
            countProperty.type = property.countType;
            next(countProperty, i, value);
            if (value < 0) Fail("list '" + property.name + "' of element '" + element.name + "' has a negative length");
            // Exact, because a count type is an integer type and ParseNumber has kept the value
            // within its range.
            const uint64_t count = static_cast<uint64_t>(value);
            // The values are dropped but still parsed, so a bad token inside a list is an error.
            // For "3 0 1 2" the count is 3 and the next three tokens are used up.
            for (uint64_t k = 0; k < count; ++k) next(property, i, value);
        }
        // Values are handed out once the whole item has been parsed, so a request may name
        // properties in another order than the file's.
        for (Request &request : requests) {
            if (request.element != elementIndex) continue;
            for (size_t p : request.properties) request.values.push_back(itemValues[p]);
        }
    }
}

} // namespace orvane
