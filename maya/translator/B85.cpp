// The base-85 decoders. One loop serves every packing: it reads an item
// (one group, or two for 21-bit values), or a run of one, and hands the
// item's words to the packing, which writes its values at the output index.

#include "translator/B85.h"

#include <algorithm>
#include <cstring>

namespace orvane::maya::b85 {
namespace {

struct Packing {
    unsigned groupsPerItem;  // 2 for 21-bit values
    unsigned valuesPerItem;  // values one item adds to the output index
    bool wholeGroupsOnly;    // stop when fewer than five characters remain
};

// Walks the text from `position`; `emit(index, words)` for every item whose
// output index is below `limit` (once per such repetition of a run).
// Returns the output index at the end.
template <typename Emit>
uint64_t Walk(const std::string &text, unsigned &position, const Packing &p, uint64_t limit, Emit &&emit) {
    uint64_t index = 0;
    uint32_t words[2] = {0, 0};
    const size_t size = text.size();
    while (position < size) {
        if (text[position] == '!') {
            ++position;
            for (unsigned g = 0; g < p.groupsPerItem; ++g) words[g] = b85_to_uint(next_b85(text, position));
            const uint64_t count = b85_to_uint(next_b85(text, position));
            // Repetitions past the output's end write nothing; a run count
            // from the file must not make the loop long.
            const uint64_t inside = index < limit ? (limit - index + p.valuesPerItem - 1) / p.valuesPerItem : 0;
            for (uint64_t k = 0; k < std::min(count, inside); ++k) emit(index + k * p.valuesPerItem, words);
            index += count * p.valuesPerItem;
            continue;
        }
        // A shorthand among the last four characters is not decoded either.
        if (p.wholeGroupsOnly && size - position < 5) break;
        for (unsigned g = 0; g < p.groupsPerItem; ++g) words[g] = b85_to_uint(next_b85(text, position));
        if (index < limit) emit(index, words);
        index += p.valuesPerItem;
    }
    position = static_cast<unsigned>(size);
    return index;
}

template <typename Values>
void Store(std::vector<uint32_t> &out, uint64_t index, const Values &values) {
    for (size_t i = 0; i < std::size(values); ++i)
        if (index + i < out.size()) out[index + i] = values[i];
}

constexpr Packing kFloats{1, 1, false}, kBytes{1, 4, false}, kB16{1, 2, true}, kB10{1, 3, true}, kB21{2, 3, true};

} // namespace

std::string next_b85(const std::string &text, unsigned &position) {
    if (position < text.size()) {
        if (text[position] == 'z') {
            ++position;
            return "$$$$$";
        }
        if (text[position] == 'y') {
            ++position;
            return "8Fcb9";
        }
    }
    if (position + 5 <= text.size()) {
        std::string group = text.substr(position, 5);
        position += 5;
        return group;
    }
    std::string group = position < text.size() ? text.substr(position) : std::string();
    group.resize(5, 'x');
    position = static_cast<unsigned>(text.size());
    return group;
}

uint32_t b85_to_uint(const std::string &group) {
    uint32_t word = 0;
    for (size_t i = 0; i < 5; ++i)
        word = word * 85u + static_cast<uint32_t>(static_cast<unsigned char>(i < group.size() ? group[i] : 'x')) - 36u;
    return word;
}

float b85_to_float(const std::string &group) {
    const uint32_t word = b85_to_uint(group);
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

void parse_b85_as_floats(const std::string &text, std::vector<float> &out) {
    unsigned position = 0;
    Walk(text, position, kFloats, out.size(), [&](uint64_t index, const uint32_t *w) {
        std::memcpy(&out[index], &w[0], sizeof(float));
    });
}

void parse_b85_as_bytes(const std::string &text, std::vector<uint32_t> &out, unsigned &position) {
    std::vector<uint8_t> bytes(out.size());
    Walk(text, position, kBytes, bytes.size(), [&](uint64_t index, const uint32_t *w) {
        const uint64_t left = bytes.size() - index;
        // Fewer than four bytes left: the top ones of the word.
        const uint32_t word = left >= 4 ? w[0] : w[0] >> (8 * (4 - left));
        for (uint64_t b = 0; b < std::min<uint64_t>(left, 4); ++b) bytes[index + b] = static_cast<uint8_t>(word >> (8 * b));
    });
    std::copy(bytes.begin(), bytes.end(), out.begin());
}

void parse_b85_as_b16(const std::string &text, std::vector<uint32_t> &out, unsigned &position) {
    Walk(text, position, kB16, out.size(), [&](uint64_t index, const uint32_t *w) {
        const uint32_t values[2] = {w[0] & 0xFFFFu, w[0] >> 16};
        Store(out, index, values);
    });
}

void parse_b85_as_b10(const std::string &text, std::vector<uint32_t> &out, unsigned &position) {
    Walk(text, position, kB10, out.size(), [&](uint64_t index, const uint32_t *w) {
        const uint32_t values[3] = {w[0] & 0x3FFu, (w[0] >> 10) & 0x3FFu, (w[0] >> 20) & 0x3FFu};
        Store(out, index, values);
    });
}

void parse_b85_as_b21(const std::string &text, std::vector<uint32_t> &out, unsigned &position) {
    Walk(text, position, kB21, out.size(), [&](uint64_t index, const uint32_t *w) {
        const uint32_t values[3] = {w[0] & 0x1FFFFFu, (w[0] >> 21) | ((w[1] & 0x3FFu) << 11), (w[1] >> 10) & 0x1FFFFFu};
        Store(out, index, values);
    });
}

uint64_t decoded_count(const std::string &text, unsigned position, char packing) {
    const Packing *p = &kFloats;
    switch (packing) {
    case 'B': p = &kBytes; break;
    case 'C': p = &kB16; break;
    case 'F': p = &kB10; break;
    case 'G': p = &kB21; break;
    default: break;
    }
    return Walk(text, position, *p, 0, [](uint64_t, const uint32_t *) {});
}

} // namespace orvane::maya::b85
