#pragma once
// Base-85 arrays of scene-archive files: groups of five characters from '$'
// to 'x' holding a 32-bit word each, the shorthands 'z' (0) and 'y' (the
// bits of 1.0f), runs ('!', the item's group or groups, a count group) and
// a last partial group filled out with 'x'. Integer arrays pack several
// values into a word: 'B' bytes, 'C' 16-bit, 'F' 10-bit, 'G' 21-bit values.
//
// Every decoder writes from the vector's first element on and never
// changes its size: values past its end are dropped, elements it does not
// reach keep their values.

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::maya::b85 {

// The next group at `position` (a shorthand expanded, a partial group filled
// out), moving `position` past what it took.
std::string next_b85(const std::string &text, unsigned &position);
float b85_to_float(const std::string &group);
uint32_t b85_to_uint(const std::string &group);

void parse_b85_as_floats(const std::string &text, std::vector<float> &out);
// From `position` (the reader passes 1, past the packing letter) to the end.
void parse_b85_as_bytes(const std::string &text, std::vector<uint32_t> &out, unsigned &position);
void parse_b85_as_b16(const std::string &text, std::vector<uint32_t> &out, unsigned &position);
void parse_b85_as_b10(const std::string &text, std::vector<uint32_t> &out, unsigned &position);
void parse_b85_as_b21(const std::string &text, std::vector<uint32_t> &out, unsigned &position);

// How many elements the decoder of the packing (0 floats, 'B', 'C', 'F' or
// 'G') would produce from `position` on, runs counted in full; the reader
// refuses declared counts the data cannot hold.
uint64_t decoded_count(const std::string &text, unsigned position, char packing);

} // namespace orvane::maya::b85
