#pragma once
// Writing base-85 groups for archive tests: a 32-bit word as five digits
// from '$', most significant first.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace orvane::test {

inline std::string Group(uint32_t word) {
    std::string g(5, '$');
    for (int i = 4; i >= 0; --i) {
        g[static_cast<size_t>(i)] = static_cast<char>('$' + word % 85);
        word /= 85;
    }
    return g;
}

inline std::string Groups(const std::vector<float> &values) {
    std::string out;
    for (float v : values) {
        uint32_t w;
        std::memcpy(&w, &v, 4);
        out += Group(w);
    }
    return out;
}

// Bytes packed four to a word, lowest first, behind the 'B' marker; the
// bytes of a last, partial word sit at its top.
inline std::string Bytes(const std::vector<uint32_t> &values) {
    std::string out = "B";
    for (size_t i = 0; i < values.size(); i += 4) {
        uint32_t w = 0;
        size_t n = 0;
        for (; n < 4 && i + n < values.size(); ++n) w |= (values[i + n] & 0xFFu) << (8 * n);
        out += Group(n == 4 ? w : w << (8 * (4 - n)));
    }
    return out;
}

} // namespace orvane::test
