#pragma once
// A small, strict reader of PLY files (ASCII, binary little- and big-endian).
// The header is parsed first; callers then request groups of 32-bit float
// properties of one element and read the body, which fills each request with
// its values packed per item. Every other element and property is skipped.
//
// Everything wrong with a file is a std::runtime_error whose text starts with
// "PLY: " and names the line, element or property at fault: a malformed header,
// an unknown type, a missing element or property, a property of another type
// than float32, truncated data, or an ASCII token that is no number. Counts
// announced in the header are checked against the bytes left before anything
// is allocated for them.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace orvane {

class PlyReader {
public:
    enum class Format { Ascii, BinaryLittleEndian, BinaryBigEndian };
    enum class Type { Int8, UInt8, Int16, UInt16, Int32, UInt32, Float32, Float64 };

    struct Property {
        std::string name;
        Type type = Type::Float32;  // the item type of a list
        bool isList = false;
        Type countType = Type::UInt8; // lists only
    };
    struct Element {
        std::string name;
        uint64_t count = 0;
        std::vector<Property> properties;
    };

    // Reads and checks the header from the stream's current position, leaving
    // the stream at the first byte of the body.
    void ParseHeader(std::istream &in);

    Format GetFormat() const noexcept { return format; }
    const std::vector<Element> &Elements() const noexcept { return elements; }
    const Element *FindElement(const std::string &name) const noexcept;

    // Registers a group of float32 properties of one element, to be filled by
    // Read; returns the request's number. Throws when the element or one of the
    // properties is missing, or a property is a list or not float32.
    size_t RequestFloatProperties(const std::string &element, const std::vector<std::string> &names);

    // Reads the whole body (after ParseHeader) and fills the requests.
    void Read(std::istream &in);

    // After Read: the number of items of the request's element and its values,
    // Count() times the number of requested names, item after item.
    uint64_t Count(size_t request) const { return requests.at(request).count; }
    const std::vector<float> &Data(size_t request) const { return requests.at(request).values; }

    static size_t TypeSize(Type type) noexcept;

private:
    struct Request {
        size_t element = 0;
        std::vector<size_t> properties; // indices into the element's properties
        uint64_t count = 0;
        std::vector<float> values;
    };

    void ReadBinaryElement(std::istream &in, size_t elementIndex, int64_t &remaining);
    void ReadAsciiElement(std::istream &in, size_t elementIndex);

    Format format = Format::Ascii;
    bool headerParsed = false;
    std::vector<Element> elements;
    std::vector<Request> requests;
};

} // namespace orvane
